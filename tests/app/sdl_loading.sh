#!/usr/bin/env bash
# sdl_loading.sh TOOL GAME FAKE_SDL_DIR WORKDIR
#
# SDL2 is loaded only by what draws or plays, and its absence is a clear error there:
# - a headless run of the whole game (the consent form, level 0 won, home, level 1) never maps libSDL2,
#   nor the mixer, nor an SDL text library or shaper; the loader's own trace (LD_DEBUG=files) lists
#   every library it maps, dlopen included;
# - a shot, which draws onto a software surface, does map it (so the trace is seen to work);
# - with a library that has SDL2's name but not its functions first on the path, the shot exits 2 and
#   the window game exits non-zero, each naming what is missing.
set -u

if [[ $# -ne 4 ]]; then
    echo "usage: $0 TOOL GAME FAKE_SDL_DIR WORKDIR" >&2
    exit 2
fi
tool=$1
game=$2
fake=$3
workdir=$4
script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/content/scripts/game/win-home-play.txt"
rm -rf "$workdir"
mkdir -p "$workdir/data"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# the loader writes its trace to FILE.PID, one per process
mapped() { # LOG_PREFIX: the libraries the loader mapped
    cat "$1".* 2>/dev/null | grep -oE 'file=[^ ]+' | sort -u
}

LD_DEBUG=files LD_DEBUG_OUTPUT="$workdir/headless" \
    "$tool" --data-dir "$workdir/data" game --script "$script" --until 25 >"$workdir/headless.out" 2>&1 ||
    fail "the headless game run failed: $(tail -n 5 "$workdir/headless.out")"
grep -q '"outcome":"game"' "$workdir/headless.out" || fail "the headless game run did not reach its end"
# text is drawn with FreeType alone: no SDL text library, and no shaper with its GLib behind it
if mapped "$workdir/headless" | grep -E 'libSDL2(_mixer|_ttf)?-2\.0\.so|libharfbuzz'; then
    fail "the headless game run mapped SDL or a text shaper"
fi

LD_DEBUG=files LD_DEBUG_OUTPUT="$workdir/shot" \
    "$tool" shot --sprite sprites/app-icon --size 16 --out "$workdir/icon.png" >"$workdir/shot.out" 2>&1 ||
    fail "the shot failed: $(cat "$workdir/shot.out")"
mapped "$workdir/shot" | grep -q 'libSDL2-2\.0\.so\.0' || fail "the shot drew without mapping SDL: is the trace read right?"

LD_LIBRARY_PATH="$fake" "$tool" shot --sprite sprites/app-icon --size 16 --out "$workdir/broken.png" \
    >"$workdir/broken-shot.out" 2>&1
rc=$?
[[ $rc == 2 ]] || fail "the shot with a broken SDL exited $rc, not 2: $(cat "$workdir/broken-shot.out")"
for name in SDL_CreateRGBSurfaceWithFormat SDL_RenderGeometry; do
    grep -q "has no $name" "$workdir/broken-shot.out" || fail "the shot's error does not name $name: $(cat "$workdir/broken-shot.out")"
done

LD_LIBRARY_PATH="$fake" "$game" --data-dir "$workdir/data" --max-frames 1 >"$workdir/broken-game.out" 2>&1
rc=$?
[[ $rc != 0 ]] || fail "the window game with a broken SDL exited 0"
for says in "cannot open a window" "has no SDL_CreateWindow"; do
    grep -q "$says" "$workdir/broken-game.out" ||
        fail "the window game's error does not say \"$says\": $(cat "$workdir/broken-game.out")"
done

exit $failed
