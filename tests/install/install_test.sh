#!/usr/bin/env bash
# The installed game, from the build the test command made: install_test.sh BUILD_DIR SOURCE_DIR CASE
#   layout     the installed tree: programs, the complete data, desktop entry, metadata, icons and
#              manual pages; desktop-file-validate and appstreamcli validate --no-net pass
#   relocated  an install moved elsewhere runs from there, outside the repository and without
#              GLOWDASH_* variables
#   nodata     a missing data folder: one line "game data not found in ...; set GLOWDASH_ASSETS_DIR"
#   package    the Debian package's Depends are what dpkg-shlibdeps finds for its programs, and
#              name the package of every shared library they link
set -Eeuo pipefail  # -E: the ERR trap below also reports failures inside functions
build=$(realpath "$1")
source=$(realpath "$2")
case_name=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

install_into() {
    cmake --install "$build" --prefix "$1" >/dev/null
}

# Runs a command from a folder outside the repository with only the system's basic variables
# (and the sanitizer's, whose suppressions are copied out of the repository).
cp "$source/tests/lsan.supp" "$tmp/lsan.supp"
mkdir -p "$tmp/work"
isolated() {
    (cd "$tmp/work" && env -i PATH=/usr/bin:/bin HOME="$tmp/home" LANG=C.UTF-8 \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        LSAN_OPTIONS="suppressions=$tmp/lsan.supp" "$@")
}

check_layout() {
    local p=$tmp/prefix
    install_into "$p"
    for f in bin/glowdash bin/glowdash-tool; do [ -x "$p/$f" ] || fail "$f is not installed"; done
    # The data folder holds every file of assets/ and every file the build generated.
    local wanted
    wanted=$( (cd "$source/assets" && find . -type f) && (cd "$build/generated-assets" && find . -type f))
    local missing
    missing=$(comm -23 <(sort -u <<<"$wanted") <(cd "$p/share/glowdash" && find . -type f | sort -u))
    [ -z "$missing" ] || fail "data files missing from share/glowdash: $missing"
    for midi in "$source"/content-src/*.mid; do
        [ -s "$p/share/glowdash/mp3/$(basename "$midi" .mid).ogg" ] || fail "demo song of $midi missing"
    done

    local desktop=$p/share/applications/com.quenlo.glowdash.desktop
    local metainfo=$p/share/metainfo/com.quenlo.glowdash.metainfo.xml
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 || {
        cat "$tmp/appstream.log" >&2
        fail "appstreamcli validate"
    }
    # The entry starts the installed program and shows our icon.
    grep -qx 'Exec=glowdash' "$desktop" || fail "desktop entry does not run glowdash"
    local icon
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -s "$p/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named $icon"
    grep -q "<release version=\"$("$p/bin/glowdash" --version | cut -d' ' -f2)\"" "$metainfo" ||
        fail "the metadata's release is not the programs' version"
    grep -q '<content_rating type="oars-1.1">' "$metainfo" || fail "no content rating"

    # Both manual pages, each describing every option or subcommand its program's --help lists.
    local page
    page=$(zcat "$p/share/man/man6/glowdash.6.gz")
    while read -r flag; do
        local troff
        troff=$(sed 's/-/\\-/g' <<<"$flag")
        grep -qxF ".B $troff" <<<"$page" || grep -qF ".BI $troff \"" <<<"$page" ||
            fail "glowdash.6 does not describe $flag"
    done < <("$p/bin/glowdash" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
    page=$(zcat "$p/share/man/man1/glowdash-tool.1.gz")
    local subcommands
    subcommands=$("$p/bin/glowdash-tool" --help | sed -n 's/^  \([a-z]\+\)  .*/\1/p')
    [ -n "$subcommands" ] || fail "glowdash-tool --help lists no subcommands"
    for sub in $subcommands; do
        grep -qx "\.B $sub" <<<"$page" || fail "glowdash-tool.1 does not describe $sub"
    done
}

check_relocated() {
    install_into "$tmp/first"
    mv "$tmp/first" "$tmp/moved"
    local bin=$tmp/moved/bin
    isolated "$bin/glowdash" --headless --frames 60 --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" ||
        fail "glowdash --headless --frames 60 failed: $(cat "$tmp/err")"
    # A demo song needs the installed level and the rendered music.
    isolated "$bin/glowdash" --headless --song first_light --autoplay --frames 120 --data-dir "$tmp/data" \
        --screenshot "$tmp/song.png" >/dev/null 2>"$tmp/err" || fail "the demo song failed: $(cat "$tmp/err")"
    [ -s "$tmp/song.png" ] || fail "no screenshot of the demo song"
    isolated "$bin/glowdash-tool" catalogue read "$tmp/moved/share/glowdash/Content.csv" >"$tmp/catalogue" ||
        fail "glowdash-tool catalogue read failed"
    grep -q '"SongId"' "$tmp/catalogue" || fail "the catalogue has no songs"
    [ "$(isolated "$bin/glowdash-tool" --version)" = "glowdash-tool $(isolated "$bin/glowdash" --version |
        cut -d' ' -f2)" ] || fail "the two programs' versions differ"
}

check_nodata() {
    local p=$tmp/prefix
    install_into "$p"
    mv "$p/share/glowdash" "$tmp/elsewhere"
    local map=$tmp/elsewhere/Maps/first_light.csv
    # What runs, the variable it is given, and the folder its error line names ('' runs).
    local cases=(
        "glowdash||$p/share/glowdash"
        "glowdash|$tmp/none|$tmp/none"
        "glowdash-tool|$tmp/none|$tmp/none"
        "glowdash|$tmp/elsewhere|"
    )
    local i=0
    for c in "${cases[@]}"; do
        IFS='|' read -r program assets named <<<"$c"
        i=$((i + 1))
        local args=(--headless --frames 60 --data-dir "$tmp/data-$i")
        [ "$program" = glowdash-tool ] && args=(level "$map")
        local code=0
        isolated ${assets:+env GLOWDASH_ASSETS_DIR="$assets"} "$p/bin/$program" "${args[@]}" \
            >/dev/null 2>"$tmp/err" || code=$?
        if [ -z "$named" ]; then
            [ "$code" -eq 0 ] || fail "$program with GLOWDASH_ASSETS_DIR=$assets: $(cat "$tmp/err")"
            continue
        fi
        local prefix=""
        [ "$program" = glowdash ] && prefix="glowdash: "
        [ "$code" -eq 1 ] || fail "$program without data exited $code"
        [ "$(cat "$tmp/err")" = "${prefix}game data not found in $named; set GLOWDASH_ASSETS_DIR" ] ||
            fail "$program without data said: $(cat "$tmp/err")"
        [ ! -e "$tmp/data-$i" ] || fail "a data folder was made although the game data is missing"
    done
}

check_package() {
    (cd "$build" && cpack -G DEB -B "$tmp/cpack") >"$tmp/cpack.log" 2>&1 || {
        cat "$tmp/cpack.log" >&2
        fail "cpack -G DEB"
    }
    local deb
    deb=$(ls "$tmp"/cpack/glowdash_*.deb) || fail "cpack made no glowdash_*.deb: $(ls "$tmp/cpack")"
    local version
    version=$(dpkg-deb -f "$deb" Version)
    [ "$(basename "$deb")" = "glowdash_${version}_$(dpkg --print-architecture).deb" ] || fail "named $deb"
    [ "glowdash $version" = "$("$build/glowdash" --version)" ] || fail "package version $version"
    dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x $deb"
    local programs=("$tmp/root/usr/bin/glowdash" "$tmp/root/usr/bin/glowdash-tool")

    # dpkg-shlibdeps on the packaged programs, run here on its own.
    mkdir -p "$tmp/shlibs/debian" && touch "$tmp/shlibs/debian/control"
    local found
    (cd "$tmp/shlibs" && dpkg-shlibdeps -O "${programs[@]}") >"$tmp/shlibs.out" 2>"$tmp/shlibs.err" ||
        fail "dpkg-shlibdeps: $(cat "$tmp/shlibs.err")"
    found=$(sed -n 's/^shlibs:Depends=//p' "$tmp/shlibs.out")
    local listed
    listed=$(dpkg-deb -f "$deb" Depends)
    [ -n "$listed" ] || fail "the package lists no dependencies"
    split() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ *$//' | sort; }
    [ "$(split "$listed")" = "$(split "$found")" ] ||
        fail "Depends: $listed; dpkg-shlibdeps: $found"

    # Every shared library the programs link comes from a package the Depends names.
    local names
    names=$(split "$listed" | sed 's/ .*//')
    for lib in $(readelf -d "${programs[@]}" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
        local path
        # awk reads to the end: leaving early would stop ldconfig with SIGPIPE, which pipefail
        # turns into a failure.
        path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found {print $NF; found = 1}')
        [ -n "$path" ] || fail "$lib not found by ldconfig"
        local owner
        owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null) || fail "$lib: no package"
        owner=${owner%%:*}
        grep -qx "$owner" <<<"$names" || fail "$lib is in $owner, which Depends does not name"
    done
}

"check_$case_name"
echo "install $case_name: ok"
