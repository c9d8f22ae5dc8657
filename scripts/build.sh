# Configures and builds the project into build/ (sourced by ./test and ./run).
# Usage: morbanek_build [extra cmake arguments]
morbanek_build() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  source "$root/scripts/packages.sh"
  # For a new build tree only; one made earlier keeps its own (packages.sh).
  export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
  bash "$root/scripts/ensure-packages" "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}"
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/build" -j"$(nproc)"
}
