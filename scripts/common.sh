# Sourced by the other scripts: answers -h and --help with the script's usage, moves to the repository's root, and
# knows how to install packages and build. A script's usage is its header comment.
set -euo pipefail

script=$(realpath "$0")
# usage: prints the script's header comment.
usage() {
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$script"
}
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  usage
  exit 0
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Debian 12 packages, by what needs them.
BUILD_PACKAGES=(g++ binutils cmake ninja-build default-jdk-headless libgtest-dev libgmock-dev junit5)
DEMO_PACKAGES=(libwbxml2-utils)
PEER_PACKAGES=("${DEMO_PACKAGES[@]}" libxml2-utils nginx-light tinyproxy-bin openssl tshark python3)
CLANG_PACKAGES=(clang libclang-rt-dev llvm)
LINT_PACKAGES=(git clang-format clang-tidy)
ARM_PACKAGES=(g++-arm-linux-gnueabihf qemu-user googletest)
BENCH_PACKAGES=(libbenchmark-dev libxml2-dev curl)
# Unpacked, not installed: the Java runtime of 32-bit ARM and the libraries it loads.
ARMHF_ROOT_PACKAGES=(openjdk-17-jre-headless libc6 libgcc-s1 libstdc++6 zlib1g)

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

# need_target_root ARCHITECTURE FOLDER PACKAGE...: unpacks the packages of another architecture into the folder, with
# an apt state of its own there, so that the system and its own architecture stay as they are.
need_target_root() {
  local architecture=$1 folder package link target
  folder=$(realpath -m "$2")
  shift 2
  [[ $(cat "$folder/.packages" 2>/dev/null) == "$*" ]] && return 0
  rm -rf "$folder"
  mkdir -p "$folder/.apt/lists/partial" "$folder/.apt/cache/archives/partial" "$folder/.apt/debs"
  touch "$folder/.apt/status"
  local apt=(apt-get -qq -o "APT::Architecture=$architecture" -o "APT::Architectures::=$architecture"
    -o "Dir::State::Lists=$folder/.apt/lists" -o "Dir::State::Status=$folder/.apt/status"
    -o "Dir::Cache=$folder/.apt/cache" -o APT::Sandbox::User=root)
  echo "Unpacking $architecture packages into $folder: $*" >&2
  if ! { "${apt[@]}" update && (cd "$folder/.apt/debs" && "${apt[@]}" download "$@"); } >/dev/null; then
    echo "Could not download these $architecture packages: $*" >&2
    exit 1
  fi
  for package in "$folder"/.apt/debs/*.deb; do
    dpkg-deb --extract "$package" "$folder"
  done
  # A link to a system file points into the folder if the folder has that file, like the CA certificates that a
  # package's script would have made.
  find "$folder" -type l -lname '/*' -printf '%p\t%l\n' | while IFS=$'\t' read -r link target; do
    [[ ! -e $folder$target ]] || ln -sfnr "$folder$target" "$link"
  done
  rm -rf "$folder/.apt"
  echo "$*" >"$folder/.packages"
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
