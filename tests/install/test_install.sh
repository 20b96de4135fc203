#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks one aspect of
# what a user gets from it:
#   tree        every file the install rules promise, and the installed
#               spektrum-cli reading the installed example
#   desktop     desktop-file-validate on the menu entry
#   appstream   appstreamcli validate on the metadata
#   mime        the file types are known by name and the Amptek file by its first line
#   man         the man page formats without warnings and names every command and option
#   completion  bash completion offers every command and option
# Usage: test_install.sh CHECK BUILD_DIR GUI(ON|OFF) VERSION
# Exit 77 (a skip for CTest) when a tool the check needs is not installed.
set -euo pipefail

check=$1
build=$2
gui=$3
version=$4

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log"
  fail "cmake --install failed"
}
cli=$prefix/bin/spektrum-cli
share=$prefix/share
appid=hu.spektrum.Spektrum

# The commands named in the usage (lines indented by two to four blanks that
# start with a word), and the long options of one command's usage.
cli_commands() {
  "$cli" --help | sed -nE 's/^ {2,4}([a-z][a-z0-9-]*)([[:space:]].*)?$/\1/p' | sort -u
}
cli_options() {
  "$cli" "$1" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u
}

case $check in
  tree)
    missing=0
    while IFS= read -r f; do
      [ -n "$f" ] || continue
      if [ ! -f "$prefix/$f" ]; then
        echo "missing: $f"
        missing=1
      fi
    done <"$build/packaging/installed-files.txt"
    [ $missing -eq 0 ] || fail "files missing from the install tree"
    [ -x "$cli" ] || fail "spektrum-cli is not executable"
    if [ "$gui" = ON ]; then
      [ -x "$prefix/bin/spektrum" ] || fail "spektrum is not executable"
      ls "$share"/icons/hicolor/*/apps/spektrum.png >/dev/null 2>&1 ||
        echo "note: no PNG icon sizes (rsvg-convert was not found when configuring)"
    fi
    [ "$("$cli" --version)" = "spektrum-cli $version" ] || fail "spektrum-cli --version: $("$cli" --version)"
    out=$("$cli" read "$share/spektrum/examples/example.mca")
    case $out in
      '{"fileType": "mca", "channelCount": '*'"counts": ['*) ;;
      *) fail "installed spektrum-cli did not read the installed example: ${out:0:200}" ;;
    esac
    echo "install tree: $(wc -l <"$build/packaging/installed-files.txt") files present"
    ;;

  desktop)
    [ "$gui" = ON ] || skip "built without the windows: no menu entry"
    command -v desktop-file-validate >/dev/null || skip "desktop-file-validate not installed (desktop-file-utils)"
    f=$share/applications/$appid.desktop
    desktop-file-validate "$f" | tee "$tmp/v.log"
    # Hints are advice (three main categories are wanted here); errors and warnings fail.
    if grep -qE ': (error|warning):' "$tmp/v.log"; then fail "desktop entry not valid"; fi
    grep -q '^Name\[hu\]=' "$f" || fail "no Hungarian name"
    grep -q '^Categories=Science;Physics;Education;$' "$f" || fail "categories"
    for t in application/x-amptek-mca application/x-spektrum-spm application/x-spektrum-xds \
      application/x-spektrum-ana; do
      grep -q "^MimeType=.*$t;" "$f" || fail "MimeType lacks $t"
    done
    ;;

  appstream)
    [ "$gui" = ON ] || skip "built without the windows: no AppStream metadata"
    command -v appstreamcli >/dev/null || skip "appstreamcli not installed (appstream)"
    f=$share/metainfo/$appid.metainfo.xml
    appstreamcli validate --no-net --explain "$f" || fail "AppStream metadata not valid"
    grep -q "<release version=\"$version\"" "$f" || fail "release list lacks version $version"
    ;;

  mime)
    [ "$gui" = ON ] || skip "built without the windows: no file types"
    command -v update-mime-database >/dev/null || skip "update-mime-database not installed (shared-mime-info)"
    command -v gio >/dev/null || skip "gio not installed (libglib2.0-bin)"
    XDG_DATA_DIRS=$share:/usr/share update-mime-database "$share/mime" 2>&1 | tee "$tmp/mime.log"
    [ ! -s "$tmp/mime.log" ] || fail "update-mime-database complained"
    d=$tmp/files
    mkdir -p "$d"
    ex=$share/spektrum/examples/example.mca
    cp "$ex" "$d/a.mca"
    cp "$ex" "$d/no-extension"
    cp "$ex" "$d/a.dat"
    { printf '\357\273\277'; cat "$ex"; } >"$d/bom"
    printf '1\n2\n3\n' >"$d/a.spm"
    printf '1\n2\n3\n' >"$d/a.xds"
    printf 'x\n' >"$d/a.ana"
    expect() {
      local got
      got=$(XDG_DATA_HOME=$tmp/none XDG_DATA_DIRS=$share:/usr/share \
        gio info -a standard::content-type "$d/$1" | sed -n 's/.*content-type: //p')
      [ "$got" = "$2" ] || fail "$1 is $got, not $2"
      echo "$1: $got"
    }
    expect a.mca application/x-amptek-mca
    expect no-extension application/x-amptek-mca
    expect a.dat application/x-amptek-mca
    expect bom application/x-amptek-mca
    expect a.spm application/x-spektrum-spm
    expect a.xds application/x-spektrum-xds
    expect a.ana application/x-spektrum-ana
    ;;

  man)
    command -v groff >/dev/null || skip "groff not installed"
    page=$share/man/man1/spektrum-cli.1
    # -ww: every warning; -z: format only. Anything printed is a fault of the page.
    LC_ALL=C.UTF-8 preconv "$page" | groff -man -ww -z -Tutf8 2>"$tmp/groff.log" || true
    if [ -s "$tmp/groff.log" ]; then
      cat "$tmp/groff.log"
      fail "the man page does not format cleanly"
    fi
    text=$(sed 's/\\-/-/g' "$page")
    for c in $(cli_commands); do
      grep -qE "^\.S[SH] $c( |$)" <<<"$text" || fail "the man page has no section for the command $c"
      for o in $(cli_options "$c"); do
        grep -qe "$o" <<<"$text" || fail "the man page does not name $c $o"
      done
    done
    for o in --help --version; do grep -qe "$o" <<<"$text" || fail "the man page does not name $o"; done
    for s in 0 1 2; do grep -qE "^\.B $s$" <<<"$text" || fail "exit status $s undocumented"; done
    grep -q 'message: ' <<<"$text" || fail "the message rule is undocumented"
    ;;

  completion)
    bc=/usr/share/bash-completion/bash_completion
    [ -f $bc ] || skip "bash-completion not installed"
    script=$share/bash-completion/completions/spektrum-cli
    offers() { # words... -> what completing the last word offers
      bash -c '
        source "$1"; source "$2"; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _spektrum_cli spektrum-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$bc" "$script" "$@"
    }
    first=$(offers spektrum-cli "")
    for c in $(cli_commands); do
      grep -qx "$c" <<<"$first" || fail "completion does not offer the command $c"
      opts=$(offers spektrum-cli "$c" --)
      for o in $(cli_options "$c"); do
        [ "$o" = --help ] || grep -qx -- "$o" <<<"$opts" || fail "completion does not offer $c $o"
      done
    done
    types=$(offers spektrum-cli read x.mca --type "")
    [ "$(sort <<<"$types" | tr '\n' ' ')" = "mca spm xds " ] || fail "--type offers: $types"
    d=$tmp/files
    mkdir -p "$d"
    touch "$d/a.mca" "$d/b.spm" "$d/c.txt"
    names=$(cd "$d" && offers spektrum-cli read "")
    grep -qx a.mca <<<"$names" && grep -qx b.spm <<<"$names" || fail "spectrum files not offered"
    ! grep -qx c.txt <<<"$names" || fail "a text file offered as a spectrum"
    ;;

  *)
    fail "unknown check $check"
    ;;
esac
echo "PASS: $check"
