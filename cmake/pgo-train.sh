#!/usr/bin/env bash
# The training run of a profile-guided build: runs COMMAND in DIR/work, a fresh folder, while the
# instrumented libraries write their profiles under DIR/<library>. Each library's profile files are
# then renamed after the library's own objects (folders relative to BUILD): once as GCC names them
# (the whole path, '/' made '#'), and once more, linked, where the compiler cache looks for them
# (the object's path in the build, under the profile folder), so that it hashes the profile rather
# than compiling uncached, from other paths than the copy. An object the run never reached has no
# profile: an empty file where the compiler cache looks lets it cache that object still (the
# compiler, looking under its own name, compiles it without a profile).
# usage: pgo-train.sh BUILD DIR STAMP <library>=<object folder>=<source>,... -- COMMAND...
set -euo pipefail
build=$1 dir=$2 stamp=$3
shift 3
libraries=()
while [ "$1" != "--" ]; do
  libraries+=("$1")
  shift
done
shift
rm -rf "$dir"
mkdir -p "$dir/work"
(cd "$dir/work" && "$@")
cd "$dir"
rm -rf "$dir/work"
for entry in "${libraries[@]}"; do
  library=${entry%%=*}
  objects=${entry#*=}
  IFS=, read -ra sources <<<"${objects#*=}"
  objects=${objects%%=*}
  mangled=${build}/${objects}
  mangled=${mangled//\//#}
  mkdir -p "$library/$objects"
  for profile in "$library"/*.gcda; do
    [ -e "$profile" ] || continue
    name=${profile##*#}
    mv "$profile" "$library/$mangled#$name"
    ln "$library/$mangled#$name" "$library/$objects/$name"
  done
  for source in "${sources[@]}"; do
    [ -e "$library/$objects/$source.gcda" ] || : >"$library/$objects/$source.gcda"
  done
done
touch "$stamp"
