#!/usr/bin/env bash
# The installed player: `cmake --install` into a fresh prefix, then the
# end-to-end render test from there, with no root given: the player finds
# glimmerax-render beside itself and the pack in PREFIX/share/glimmerax. A
# --root or $GLIMMERAX_ROOT wins over the installed pack; a glimmerax copied
# on its own says what it misses.
# Usage: install_test.sh BUILD_DIR RENDER_TEST
set -uo pipefail
build=$1
render_test=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset GLIMMERAX_ROOT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/log" ] && sed 's/^/  /' "$work/log" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || fail "cmake --install failed"
for f in bin/glimmerax bin/glimmerax-render bin/glimmerax-gfx share/glimmerax/gfx/floor7.tga; do
  [ -e "$work/prefix/$f" ] || fail "not installed: $f"
done
glimmerax=$work/prefix/bin/glimmerax
echo "ok: installed glimmerax, glimmerax-render, glimmerax-gfx and the pack in share/glimmerax"

cd "$work" || exit 1
"$glimmerax" render --demo -o "$work/installed.mp4" --seconds 0.5 -q 2>"$work/log" || fail "the installed player cannot render"
mkdir "$work/empty-root"
for how in "--root $work/empty-root" "GLIMMERAX_ROOT=$work/empty-root"; do
  case $how in
    --root*) "$glimmerax" render --demo -o "$work/x.mp4" --seconds 0.5 -q --root "$work/empty-root" 2>"$work/log" ;;
    *) GLIMMERAX_ROOT="$work/empty-root" "$glimmerax" render --demo -o "$work/x.mp4" --seconds 0.5 -q 2>"$work/log" ;;
  esac
  status=$?
  [ "$status" = 1 ] || fail "$how: exit status $status, not 1 (the installed pack was used instead)"
  grep -qF "missing: there is no folder $work/empty-root/gfx" "$work/log" || fail "$how: $(cat "$work/log")"
done
echo "ok: the installed player renders with its own pack; --root and GLIMMERAX_ROOT win over it"

mkdir "$work/alone"
cp "$glimmerax" "$work/alone/"
"$work/alone/glimmerax" render --demo -o "$work/y.mp4" 2>"$work/log"
[ $? = 2 ] && grep -q "cannot run the headless renderer .*glimmerax-render.*PREFIX/bin" "$work/log" ||
  fail "a lone glimmerax rendering: $(cat "$work/log")"
"$work/alone/glimmerax" play --demo 2>"$work/log"
[ $? = 2 ] && grep -q "no gfx pack found: .*--root DIR" "$work/log" || fail "a lone glimmerax playing: $(cat "$work/log")"
echo "ok: a glimmerax copied on its own names what it misses and ends with 2"

"$render_test" "$glimmerax" || fail "the render test from the installed prefix"
