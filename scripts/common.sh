# Sourced by the other scripts: moves to the repository's root, and knows how to install packages and build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Debian 12 packages, by what needs them.
BUILD_PACKAGES=(g++ binutils cmake ninja-build default-jdk-headless libgtest-dev libgmock-dev junit5)
DEMO_PACKAGES=(libwbxml2-utils)
PEER_PACKAGES=("${DEMO_PACKAGES[@]}" libxml2-utils nginx-light tinyproxy-bin openssl tshark)
CLANG_PACKAGES=(clang libclang-rt-dev llvm)
LINT_PACKAGES=(git clang-format clang-tidy)
ARM_PACKAGES=(g++-arm-linux-gnueabihf qemu-user googletest)
BENCH_PACKAGES=(libbenchmark-dev libxml2-dev curl)

# need PACKAGE...: installs those that are missing, as root or through sudo; otherwise names them and fails.
need() {
  local package missing=() as_root=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}" >&2
  if ! { "${as_root[@]}" apt-get update -qq &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qq --no-install-recommends "${missing[@]}"; } >/dev/null; then
    echo "Please install these Debian packages and try again: ${missing[*]}" >&2
    exit 1
  fi
}

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  cmake --preset "$preset" --log-level=WARNING >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$@"}
}

# run_tests PRESET [CTEST-ARGUMENT...]
run_tests() {
  build "$1"
  ctest --parallel "$(nproc)" --preset "$@"
}
