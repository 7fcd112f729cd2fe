#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Another project takes the library by one route, static or shared, builds tests/package/consumer with
# strict warnings, runs its table test, and checks that it got the library and nothing else.
#
# Usage: consumer_test.sh ROUTE LINKAGE BUILD_DIR SOURCE_DIR VERSION CXX "CXX_FLAGS" "LINK_FLAGS"
#                         "SANITIZE_FLAGS" [LIBRARY_CXX]
#   ROUTE    installed      the library installed alone (`--component library`, and `runtime` when
#                           shared) from the build tree, or from a build of the library alone
#                           when the linkage differs; used through find_package and pkg-config
#            add_subdirectory  the source tree under the consumer
#            fetch_content  FetchContent from a local git repository of the source tree
#            cross          the library built alone by LIBRARY_CXX and installed, used from CXX
#                           (the other compiler) through find_package and pkg-config
#            library        no consumer: the library built alone by CXX into BUILD_DIR, for the
#                           tests that share it (FIXEDTEXT_LIBRARY_BUILD names it to them)
#   LINKAGE  static or shared
#   CXX_FLAGS, LINK_FLAGS   the build's own (a C++ library choice, say), handed on everywhere
#   SANITIZE_FLAGS          what a consumer of the build tree's sanitized library must add
set -euo pipefail
route="$1"; linkage="$2"; build_dir="$3"; source_dir="$4"; version="$5"; cxx="$6"
major="${version%%.*}"
cxx_flags="$7"; link_flags="$8"; sanitize_flags="$9"; library_cxx="${10:-}"
jobs=4
strict=(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)

work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-consumer.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# run LOG COMMAND...: runs the command with its output in LOG, shown when it fails.
run() {
    local log="$work/$1"; shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "FAIL: $*" >&2
        exit 1
    fi
}
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
shared_flag() { if [ "$linkage" = shared ]; then echo ON; else echo OFF; fi; }

# check_linkage PROGRAM: the program needs libfixedtext.so.$major exactly when the library is shared.
check_linkage() {
    local needed
    needed="$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep '^libfixedtext' || true)"
    if [ "$linkage" = shared ]; then
        [ "$needed" = "libfixedtext.so.$major" ] || fail "$(basename "$1") needs '$needed', not libfixedtext.so.$major"
    else
        [ -z "$needed" ] || fail "$(basename "$1") needs $needed from a static build"
    fi
}

# The consumer project, configured with its own warnings and build type left empty.
configure_consumer() {  # binary-dir extra-arguments...
    local binary="$1"; shift
    cmake -S "$source_dir/tests/package/consumer" -B "$binary" \
        -DCMAKE_BUILD_TYPE= \
        -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_CXX_FLAGS="$cxx_flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
        -DFIXEDTEXT_EXPECTED_VERSION="$version" \
        "$@"
}
# build_and_test_consumer BINARY-DIR: builds it and runs its own test, which must be its only one.
build_and_test_consumer() {
    run build.log cmake --build "$1" -j"$jobs"
    local tests
    tests="$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ')"
    [ "$tests" = "write_table_output write_objects_output " ] || fail "the consumer's tests are '$tests', not its own two"
    run ctest.log ctest --test-dir "$1" --output-on-failure
    check_linkage "$1/write_table"
    check_linkage "$1/write_objects"
}

# build_library_alone DIR COMPILER: a build of the library alone, as a distribution would make it.
build_library_alone() {
    run configure-library.log cmake -S "$source_dir" -B "$1" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS="$(shared_flag)" -DFIXEDTEXT_BUILD_PROGRAMS=OFF \
        -DFIXEDTEXT_WERROR=ON -DCMAKE_CXX_COMPILER="$2" -DCMAKE_CXX_FLAGS="$cxx_flags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$link_flags"
    run build-library.log cmake --build "$1" -j"$jobs"
}
# library_alone COMPILER: sets library_build to the library built alone by COMPILER: the build a
# setup test made (FIXEDTEXT_LIBRARY_BUILD) or a fresh one.
library_alone() {
    if [ -n "${FIXEDTEXT_LIBRARY_BUILD:-}" ]; then
        library_build="$FIXEDTEXT_LIBRARY_BUILD"
        [ -f "$library_build/CMakeCache.txt" ] || { echo "FAIL: no library build in $library_build" >&2; exit 1; }
    else
        library_build="$work/library"
        build_library_alone "$library_build" "$1"
    fi
}
# install_library BUILD PREFIX: the library components alone.
install_library() {
    if [ "$linkage" = shared ]; then
        run install-runtime.log cmake --install "$1" --component runtime --prefix "$2"
    fi
    run install-library.log cmake --install "$1" --component library --prefix "$2"
}
compiler_id() { sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake; }

installed() {
    local prefix="$work/prefix" libdir library_build="$build_dir"
    case "$(cache_value "$build_dir" BUILD_SHARED_LIBS)" in
        ON|on|TRUE|true|1|YES|yes) build_linkage=shared ;;
        *) build_linkage=static ;;
    esac
    if [ "$linkage" != "$build_linkage" ]; then
        sanitize_flags=""
        library_alone "$cxx"
    fi
    libdir="$(cache_value "$library_build" CMAKE_INSTALL_LIBDIR)"
    install_library "$library_build" "$prefix"
    if [ "$library_build" = "$build_dir" ]; then
        # The whole install adds the programs and their manual pages.
        run install-all.log cmake --install "$build_dir" --prefix "$work/everything"
        for file in bin/wave_frames bin/curve_samples share/man/man1/wave_frames.1.gz \
                    share/man/man1/curve_samples.1.gz; do
            [ -f "$work/everything/$file" ] || fail "the whole install lacks $file"
        done
    fi
    if [ "$linkage" = static ]; then
        [ -f "$prefix/$libdir/libfixedtext.a" ] || fail "$libdir/libfixedtext.a not installed"
        [ ! -e "$prefix/$libdir/libfixedtext.so" ] || fail "a static build installed libfixedtext.so"
    else
        local so="$prefix/$libdir/libfixedtext.so"
        [ -f "$so.$version" ] || fail "$libdir/libfixedtext.so.$version not installed"
        [ "$(readlink "$so.$major")" = "libfixedtext.so.$version" ] || fail "libfixedtext.so.$major is not a link to .so.$version"
        [ "$(readlink "$so")" = "libfixedtext.so.$major" ] || fail "libfixedtext.so is not a link to .so.$major"
        [ ! -e "$prefix/$libdir/libfixedtext.a" ] || fail "a shared build installed libfixedtext.a"
        local soname
        soname="$(readelf -d "$so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
        [ "$soname" = "libfixedtext.so.$major" ] || fail "SONAME is '$soname'"
        # Only the interface is exported: names in namespace fixedtext that the installed headers
        # declare, and a few that every consumer calls.
        nm -D --defined-only -C "$so.$version" | cut -d' ' -f3- | sort >"$work/exported.txt"
        local symbol name stray=""
        while read -r symbol; do
            name="${symbol#fixedtext::}"
            # An internal name is exported only where a template of an installed header calls it.
            case "$name" in detail::*) name="${name#detail::}" ;; esac
            name="${name%%[:([]*}"
            if [ "$symbol" = "$name" ] || [ "$name" = detail ] ||
                ! grep -qw -- "$name" "$prefix"/include/fixedtext/*.hpp; then
                stray+="$symbol; "
            fi
        done <"$work/exported.txt"
        [ -z "$stray" ] || fail "exported beyond the installed headers: ${stray:0:600}"
        for name in format_record st_open st_close trim_text compare_text fail_statement detail::scan_text \
                    input_file::read_targets real_editor::edit; do
            grep -qE "^fixedtext::$name(\[abi:[a-z0-9]+\])?\(" "$work/exported.txt" || fail "fixedtext::$name is not exported"
        done
    fi
    [ ! -e "$prefix/bin" ] || fail "the library component installed bin/: $(ls "$prefix/bin")"
    for file in fixedtextConfig.cmake fixedtextConfigVersion.cmake fixedtextTargets.cmake; do
        [ -f "$prefix/$libdir/cmake/fixedtext/$file" ] || fail "$libdir/cmake/fixedtext/$file not installed"
    done
    # Every public header and the version header, and nothing else, land in include/fixedtext/.
    local expected_headers installed_headers
    expected_headers="$( (cd "$source_dir/include/fixedtext" && ls ./*.hpp ./detail/*.hpp | sed 's|^\./||'; echo version.hpp) | sort)"
    installed_headers="$(cd "$prefix/include/fixedtext" 2>/dev/null && find . -type f | sed 's|^\./||' | sort || true)"
    [ "$expected_headers" = "$installed_headers" ] || {
        fail "installed headers differ from include/fixedtext/*.hpp, detail/*.hpp and version.hpp"
        diff <(echo "$expected_headers") <(echo "$installed_headers") >&2 || true; }

    if [ "$linkage" = static ]; then
        # Each installed header compiles on its own under strict warnings.
        for header in "$prefix"/include/fixedtext/*.hpp "$prefix"/include/fixedtext/detail/*.hpp; do
            echo "#include <${header#"$prefix"/include/}>" |
                "$cxx" -std=c++20 $cxx_flags "${strict[@]}" -I"$prefix/include" -fsyntax-only -x c++ - \
                    >"$work/header.log" 2>&1 || { cat "$work/header.log" >&2; fail "${header#"$prefix"/include/} alone"; }
        done
    fi

    use_installed "$prefix" "$libdir"
}

# use_installed PREFIX LIBDIR: the consumer built against the install by find_package, with the
# version rule, and by pkg-config with nothing but the compiler.
use_installed() {
    local prefix="$1" libdir="$2"
    # find_package, with the version rule: this major version, not the next.
    run configure.log configure_consumer "$work/find_package" -DFIXEDTEXT_ROUTE=find_package \
        -DCMAKE_PREFIX_PATH="$prefix" -DFIXEDTEXT_REQUIRED_VERSION="$version" \
        -DCMAKE_CXX_FLAGS="$cxx_flags $sanitize_flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags $sanitize_flags"
    grep -qF "fixedtext $version found in $prefix/$libdir/cmake/fixedtext" "$work/configure.log" ||
        fail "find_package did not take fixedtext $version from the prefix: $(grep 'found in' "$work/configure.log")"
    build_and_test_consumer "$work/find_package"
    if configure_consumer "$work/next_major" -DFIXEDTEXT_ROUTE=find_package -DCMAKE_PREFIX_PATH="$prefix" \
        -DFIXEDTEXT_REQUIRED_VERSION="$((major + 1)).0" >"$work/next-major.log" 2>&1; then
        fail "find_package(fixedtext $((major + 1)).0) accepted version $version"
    fi

    # pkg-config, with nothing but the compiler.
    export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
    [ "$(pkg-config --modversion fixedtext)" = "$version" ] || fail "pkg-config --modversion is not $version"
    [ "$(pkg-config --variable=prefix fixedtext)" = "$prefix" ] || fail "fixedtext.pc names prefix $(pkg-config --variable=prefix fixedtext)"
    local program="$work/pkg_config/write_table" objects="$work/pkg_config/write_objects"
    mkdir -p "$work/pkg_config"
    # shellcheck disable=SC2046
    run pkg-config.log "$cxx" -std=c++20 $cxx_flags $sanitize_flags "${strict[@]}" \
        -DFIXEDTEXT_EXPECTED_VERSION="\"$version\"" \
        "$source_dir/tests/package/consumer/main.cpp" "$source_dir/tests/package/consumer/version.cpp" \
        $(pkg-config --cflags fixedtext) $link_flags $sanitize_flags $(pkg-config --libs fixedtext) -o "$program"
    # shellcheck disable=SC2046
    run pkg-config-objects.log "$cxx" -std=c++20 $cxx_flags $sanitize_flags "${strict[@]}" \
        "$source_dir/tests/package/consumer/objects.cpp" \
        $(pkg-config --cflags fixedtext) $link_flags $sanitize_flags $(pkg-config --libs fixedtext) -o "$objects"
    check_linkage "$program"
    check_linkage "$objects"
    run pkg-config-run.log env LD_LIBRARY_PATH="$prefix/$libdir" cmake -DPROGRAM="$program" \
        -DEXPECTED="$source_dir/tests/package/consumer/expected_table.txt" -DWORK="$work/pkg_config/run" \
        -P "$source_dir/tests/package/consumer/check_table.cmake"
    run pkg-config-run-objects.log env LD_LIBRARY_PATH="$prefix/$libdir" cmake -DPROGRAM="$objects" \
        -DOUTPUT=objects.txt -DEXPECTED="$source_dir/tests/package/consumer/expected_objects.txt" \
        -DWORK="$work/pkg_config/run_objects" -P "$source_dir/tests/package/consumer/check_table.cmake"
}

# The library built alone by one compiler and installed, the consumer built by the other: the
# installed headers must mean the same to both (one source_location, one layout).
cross() {
    local prefix="$work/prefix" library_build libdir
    sanitize_flags=""
    library_alone "$library_cxx"
    libdir="$(cache_value "$library_build" CMAKE_INSTALL_LIBDIR)"
    install_library "$library_build" "$prefix"
    use_installed "$prefix" "$libdir"
    local library_id consumer_id
    library_id="$(compiler_id "$library_build")"
    consumer_id="$(compiler_id "$work/find_package")"
    [ -n "$library_id" ] && [ -n "$consumer_id" ] && [ "$library_id" != "$consumer_id" ] ||
        fail "the library ($library_id) and the consumer ($consumer_id) were not built by two compilers"
    echo "consumer: a library built by $library_id, used from $consumer_id"
}

# The consumer as the top-level project of a subproject route: its build type, tests, install set
# and package stay its own, and the library's own compiler flags do not include -Werror.
check_parent() {  # binary-dir
    local binary="$1"
    [ -z "$(cache_value "$binary" CMAKE_BUILD_TYPE)" ] ||
        fail "the parent's build type became '$(cache_value "$binary" CMAKE_BUILD_TYPE)'"
    build_and_test_consumer "$binary"
    run parent-install.log cmake --install "$binary" --prefix "$work/parent-prefix"
    local installed
    installed="$(cd "$work/parent-prefix" && find . ! -type d | sort | tr '\n' ' ')"
    [ "$installed" = "./bin/write_objects ./bin/write_table " ] || fail "the parent installs '$installed', not only its programs"
    grep -q 'set(CPACK_PACKAGE_NAME "fixedtext_consumer")' "$binary/CPackConfig.cmake" ||
        fail "the parent's package is not its own: $(grep 'CPACK_PACKAGE_NAME ' "$binary/CPackConfig.cmake")"
    ! grep -q 'fixedtext-programs\|libfixedtext-dev\|CPACK_DEB' "$binary/CPackConfig.cmake" ||
        fail "the parent's CPack configuration holds the library's packages"
    grep -q '/src/statements/record\.cpp' "$binary/compile_commands.json" ||
        fail "the library was not compiled inside the parent"
    ! grep '/src/[a-z_/]*\.cpp' "$binary/compile_commands.json" | grep -q -- '-Werror' ||
        fail "the library is compiled with -Werror inside the parent"
}

case "$route" in
library)
    rm -rf "$build_dir"
    build_library_alone "$build_dir" "$cxx"
    echo "consumer: the library built alone ($linkage) in $build_dir"
    exit 0 ;;
installed) installed ;;
cross) cross ;;
add_subdirectory)
    run configure.log configure_consumer "$work/parent" -DFIXEDTEXT_ROUTE=add_subdirectory \
        -DFIXEDTEXT_SOURCE="$source_dir" -DBUILD_SHARED_LIBS="$(shared_flag)"
    check_parent "$work/parent" ;;
fetch_content)
    # A local repository holding the files of the source tree as they are now.
    origin="$work/origin"
    mkdir -p "$origin"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z -co --exclude-standard |
            tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$origin" -xf -
    else
        tar -C "$source_dir" --exclude=./build --exclude=./out -cf - . | tar -C "$origin" -xf -
    fi
    run git.log sh -c 'cd "$1" && git init -q -b main && git add -A &&
        git -c user.name=consumer -c user.email=consumer@example.org commit -q -m snapshot' sh "$origin"
    run configure.log configure_consumer "$work/parent" -DFIXEDTEXT_ROUTE=fetch_content \
        -DFIXEDTEXT_GIT_REPOSITORY="file://$origin" -DFIXEDTEXT_GIT_TAG=main \
        -DBUILD_SHARED_LIBS="$(shared_flag)"
    [ -f "$work/parent/_deps/fixedtext-src/CMakeLists.txt" ] || fail "FetchContent did not fetch the source"
    check_parent "$work/parent" ;;
*) echo "unknown route $route" >&2; exit 2 ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "consumer: $route, $linkage: builds, runs and inherits nothing"
