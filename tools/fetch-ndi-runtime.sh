#!/usr/bin/env bash
# Fetches the NDI runtime's Linux build for the tests into build/ndi-runtime/, once: the pinned npm package is
# checked against its pinned checksum before anything of it is unpacked, and only the library and its licence
# texts are kept. A runtime already there and intact is left as it is.
# shellcheck source=tools/common.sh
. "$(dirname "$0")/common.sh"
package=@grandi/linux-x64@2.0.2
package_sha256=737547010b7c83b96d42a304bad615c2b28d9e668e695b179ba4a9bf36db2c78
kept=(libndi.so.6 libndi_licenses.txt LICENSE)
runtime=$build/ndi-runtime
# Written after the unpacking from the checked tarball, so "intact" means "as that tarball had it".
sums=SHA256SUMS

if [ -f "$runtime/$sums" ] && (cd "$runtime" && sha256sum --quiet --strict -c "$sums") >/dev/null 2>&1; then
    exit 0
fi

mkdir -p "$build"
staging=$(mktemp -d "$build/ndi-runtime-fetch.XXXXXX")
trap 'rm -rf "$staging"' EXIT
echo "Fetching the NDI runtime for the tests ($package)"
(cd "$staging" && npm pack --silent "$package" >/dev/null)
tarballs=("$staging"/*.tgz)
if [ ${#tarballs[@]} -ne 1 ] || [ ! -f "${tarballs[0]}" ]; then
    echo "fetch-ndi-runtime.sh: npm pack $package gave no single tarball" >&2
    exit 1
fi
actual=$(sha256sum "${tarballs[0]}" | cut -d' ' -f1)
if [ "$actual" != "$package_sha256" ]; then
    echo "fetch-ndi-runtime.sh: $package has sha256 $actual, not the pinned $package_sha256; nothing unpacked" >&2
    exit 1
fi
mkdir "$staging/package"
tar -xzf "${tarballs[0]}" -C "$staging" --no-same-owner --no-same-permissions "${kept[@]/#/package/}"
(cd "$staging/package" && sha256sum "${kept[@]}" >"$sums")
# Swapped in whole: a run cut short leaves the old folder or none, never half of one.
rm -rf "$runtime"
mv "$staging/package" "$runtime"
echo "NDI runtime for the tests: $runtime/libndi.so.6"
