# What the player's shell tests share, sourced after `set -uo pipefail`
# with the player's path as $1: the player, a work folder removed on exit
# (its settings in it), `fail`, and `run`.
glimmerax=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# Says what failed, with the player's last stderr, and ends the test.
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/log" ] && sed 's/^/  glimmerax: /' "$work/log" >&2
  exit 1
}

# Runs the player with stderr to the log, with the variables of `gx_env` set
# when there are any; sets `status`.
run() {
  env ${gx_env:-} "$glimmerax" "$@" 2>"$work/log"
  status=$?
}
