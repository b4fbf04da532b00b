#!/usr/bin/env bash
# The installed player: the .deb that `cpack -G DEB` makes from the build,
# its files and declared dependencies, unpacked with `dpkg -x` into a scratch
# root; then the end-to-end render test from there, with no root given: the
# player finds glimmerax-render beside itself and the pack in
# /usr/share/glimmerax. A --root or $GLIMMERAX_ROOT wins over the installed
# pack; a glimmerax copied on its own says what it misses.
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

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/log" 2>&1 || fail "cpack -G DEB failed"
deb=$(ls "$work"/pkg/glimmerax_*.deb) || fail "no .deb made"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libsndfile1 libosmesa6 libpng16-16 libkissfft-float libgl1; do
  grep -q "\b$p" <<<"$depends" || fail "the package does not depend on $p: $depends"
done
grep -q ffmpeg <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "the package does not recommend ffmpeg"
dpkg -x "$deb" "$work/root" || fail "dpkg -x failed"
prefix=$work/root/usr
for f in bin/glimmerax bin/glimmerax-render bin/glimmerax-gfx share/glimmerax/gfx/floor7.tga share/glimmerax/gfx/ginny.kvx \
  share/applications/glimmerax.desktop share/icons/hicolor/128x128/apps/glimmerax.png \
  share/man/man1/glimmerax.1.gz share/man/man1/glimmerax-gfx.1.gz share/doc/glimmerax/copyright; do
  [ -e "$prefix/$f" ] || fail "not in the package: $f"
done
glimmerax=$prefix/bin/glimmerax
# The menu entry is valid and runs the installed player; the icon is the 128 x 128 PNG it names.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/glimmerax.desktop" >"$work/log" 2>&1 || fail "the desktop entry: $(cat "$work/log")"
fi
grep -qx "Exec=glimmerax play %f" "$prefix/share/applications/glimmerax.desktop" &&
  grep -qx "Icon=glimmerax" "$prefix/share/applications/glimmerax.desktop" || fail "the desktop entry names another program or icon"
[ "$(ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 "$prefix/share/icons/hicolor/128x128/apps/glimmerax.png")" = png,128,128,rgba ] ||
  fail "the icon is not a 128 x 128 PNG with alpha"
# The man pages say what --help says: every option of the help is in its page.
for program in glimmerax glimmerax-gfx; do
  page=$(zcat "$prefix/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
  grep -q "^\.TH \"\?${program^^}" <<<"$page" || fail "$program.1 is no man page of $program"
  for option in $("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$page" || fail "$program.1 lacks $option of its --help"
  done
  grep -q '^\.SH ENVIRONMENT' <<<"$page" || fail "$program.1 has no ENVIRONMENT section"
  # No sentence goes on in the next paragraph: each paragraph closes its
  # parentheses, and none that ends mid-sentence is followed by one that goes
  # on in lower case (the synopsis's lines aside).
  broken=$(awk '
    function close_paragraph() { if (depth != 0) print "unclosed parenthesis: " first; depth = 0; first = "" }
    /^\.(IP|PP)/ { close_paragraph(); broke = 1; next }
    /^\./ { close_paragraph(); broke = 0; last = ""; next }
    {
      if (broke && last != "" && last !~ /[.;:!?)]$/ && last !~ /^glimmerax/ && /^[a-z]/ && !/^glimmerax/)
        print "goes on in a new paragraph: " last " / " $0
      broke = 0
      if (first == "") first = $0
      line = $0
      depth += gsub(/\(/, "", line) - gsub(/\)/, "", line)
      last = $0
    }
    END { close_paragraph() }' <<<"$page")
  [ -z "$broken" ] || fail "$program.1 breaks sentences across paragraphs: $broken"
done
grep -q '^Files: \*' "$prefix/share/doc/glimmerax/copyright" || fail "the copyright file is not in Debian's format"
echo "ok: the .deb holds glimmerax, glimmerax-render, glimmerax-gfx, the pack, the menu entry, icon, man pages with an ENVIRONMENT section and unbroken sentences, and its copyright file; it declares its dependencies"

cd "$work" || exit 1
"$glimmerax" render --demo -o "$work/installed.mp4" --seconds 0.5 -q 2>"$work/log" || fail "the installed player cannot render"
"$prefix/bin/glimmerax-gfx" check "$prefix/share/glimmerax/gfx/ginny.kvx" >"$work/log" 2>&1 || fail "the installed glimmerax-gfx: $(cat "$work/log")"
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
