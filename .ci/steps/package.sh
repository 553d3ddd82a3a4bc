#!/usr/bin/env bash
# Builds Kelvara's Debian package from the tested build in build/, checks what it holds, validates
# its desktop entry and metainfo, runs lintian, and on a throwaway CI machine installs the package,
# starts the program the way its desktop entry does and removes it again.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUORVEL_PACKAGE_BUILD:-build}
id=io.github.quorvel.Kelvara
[ -f "$build/CMakeCache.txt" ] || { echo "package.sh: $build is not a configured build folder"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A package left over from an earlier run would be checked in place of the new one.
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
debs=("$build"/quorvel_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: want one quorvel .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package.sh: built $deb"

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$work/contents" | awk '{print $NF}'

fail=0
for path in usr/bin/quorvel \
            usr/share/applications/$id.desktop \
            usr/share/metainfo/$id.metainfo.xml \
            usr/share/mime/packages/$id.xml \
            usr/share/icons/hicolor/16x16/apps/$id.png \
            usr/share/icons/hicolor/32x32/apps/$id.png \
            usr/share/icons/hicolor/scalable/apps/$id.svg \
            usr/share/man/man1/quorvel.1.gz \
            usr/share/doc/quorvel/copyright \
            usr/share/doc/quorvel/changelog.gz; do
  grep -q " \./$path\$" "$work/contents" || { echo "package.sh: the package lacks /$path"; fail=1; }
done
# The run-time libraries must come from dpkg-shlibdeps, not from a hand-kept list.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libqt6charts6 libqt6core6 libstdc++6 libc6; do
  case "$depends" in *"$lib "*|*"$lib,"*|*"$lib") ;; *) echo "package.sh: Depends lacks $lib: $depends"; fail=1;; esac
done

# Software centres show the metainfo's newest release as the version, so it must be the package's.
version=$(dpkg-deb --field "$deb" Version)
grep -q "<release version=\"$version\"" packaging/$id.metainfo.xml \
  || { echo "package.sh: packaging/$id.metainfo.xml has no release $version"; fail=1; }
dpkg-parsechangelog -l packaging/changelog -S Version | grep -qx "$version" \
  || { echo "package.sh: packaging/changelog does not start with version $version"; fail=1; }

# Validate the files as the package installs them, not the sources they came from.
dpkg-deb -x "$deb" "$work/root"

# Hardened as Debian's own packages are: position independent, relocations read-only and bound at
# start-up, stack canaries, and the checked forms of the C library's string and memory calls.
binary="$work/root/usr/bin/quorvel"
# Read into variables first: grep -q ends early, and under pipefail readelf's broken pipe would fail
# the check.
header=$(readelf -h "$binary"); segments=$(readelf -lW "$binary")
dynamic=$(readelf -dW "$binary"); symbols=$(readelf -sW --dyn-syms "$binary")
grep -q 'Type:.*DYN' <<<"$header" || { echo "package.sh: quorvel is not position independent"; fail=1; }
grep -q 'GNU_RELRO' <<<"$segments" || { echo "package.sh: quorvel lacks RELRO"; fail=1; }
grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || { echo "package.sh: quorvel is not bound at start-up"; fail=1; }
grep -q '__stack_chk_fail' <<<"$symbols" || { echo "package.sh: quorvel has no stack protector"; fail=1; }
grep -q '__[a-z]*_chk@' <<<"$symbols" || { echo "package.sh: quorvel calls no fortified function"; fail=1; }
[ "$fail" = 0 ] && echo "package.sh: quorvel is hardened (PIE, RELRO, BIND_NOW, stack protector, fortify)"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || fail=1
# The one pedantic note left is the id's upper-case K, which the reverse-DNS id keeps on purpose
# so that it reads as the product name; appstreamcli reports it but does not fail on it.
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" || fail=1
# validate-tree also checks that the metainfo's launchable desktop entry and icon are in the tree.
appstreamcli validate-tree --no-net "$work/root" || fail=1

# lintian reads only the package, so it runs without network. Tags that CPack's packages always
# carry and that do no harm are suppressed, each with its reason, in packaging/lintian-suppress.txt;
# everything else is shown, and an error fails the step.
if command -v lintian >/dev/null; then
  lintian_code=0
  lintian --fail-on error --display-info --suppress-tags-from-file packaging/lintian-suppress.txt \
          "$deb" >"$work/lintian.log" 2>&1 || lintian_code=$?
  grep -v '^running with root privileges' "$work/lintian.log" || true
  if [ "$lintian_code" = 0 ]; then
    echo "package.sh: lintian finds no error"
  else
    echo "package.sh: lintian failed with code $lintian_code"
    fail=1
  fi
else
  echo "package.sh: lintian is not installed; skipped"
fi

# Installing touches the system, so it runs only where CI says the machine is throwaway.
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Without recommends, so the package's own Depends must be enough to start the program.
  apt-get install -y -qq --no-install-recommends "./$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; exit 1; }
  dpkg -L quorvel
  # A launcher started without a file drops the entry's field codes (%f).
  exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop" | sed 's/ %[fFuU]//g')
  # The program runs until its pages are closed, so still running after a few seconds means it
  # started; a crash or a missing library ends it at once with another code.
  set +e
  QT_QPA_PLATFORM=offscreen timeout 5 $exec_line
  code=$?
  set -e
  if [ "$code" = 124 ]; then
    echo "package.sh: '$exec_line' from the desktop entry started and was still running after 5 s"
  else
    echo "package.sh: '$exec_line' from the desktop entry ended with code $code"
    fail=1
  fi
  # The command line needs no display: the installed program's version and a curve.
  headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  shown=$("${headless[@]}" quorvel --version) || true
  [ "$shown" = "quorvel $version" ] \
    || { echo "package.sh: 'quorvel --version' without a display said '$shown'"; fail=1; }
  "${headless[@]}" quorvel curve -o "$work/curve.csv" && [ "$(wc -l < "$work/curve.csv")" = 626 ] \
    || { echo "package.sh: 'quorvel curve' without a display did not write the default curve"; fail=1; }
  apt-get remove -y -qq quorvel >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
  [ ! -e /usr/bin/quorvel ] || { echo "package.sh: /usr/bin/quorvel is still there after removal"; fail=1; }
else
  echo "package.sh: not a CI machine run as root; install check skipped"
fi

[ "$fail" = 0 ] && echo "package.sh: the package, its desktop entry and its metainfo are valid"
exit "$fail"
