# Shared by the package checks (sourced): arguments, a temporary folder, a
# clean desktop environment, and the list of files the README promises.
# Usage of every check: CHECK.sh SOURCE-DIR BUILD-DIR PROBE-PLUGIN-DIR
set -euo pipefail
source_dir="$1"
build_dir="$2"
probe_plugins="$3"
failures=0
tmp="$(mktemp -d "${TMPDIR:-/tmp}/morbanek-package.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all passed"
}

# The user's own settings and data must not change what the tools see:
# a fresh home, and the system's folders plus the ones a check adds.
clean_desktop_environment() {
  export HOME="$tmp/home"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_CONFIG_DIRS="$tmp/etc/xdg" XDG_RUNTIME_DIR="$tmp/runtime"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # No session to talk to: nothing outside this folder takes part.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
}

# Whether the build made xliff2qvr; until it does, its files are not expected.
have_xliff2qvr() { [ -x "$build_dir/bin/xliff2qvr" ]; }

# The files the README's Install section lists (first column of its table),
# relative to the prefix, one per line, sorted; one {a,b,...} group in a
# path stands for each of its choices.
readme_files() {
  local path prefix choices suffix choice
  awk '/^## /{on = ($0 == "## Install")} on' "$source_dir/README.md" |
    { grep -o '^| `[^`]*`' || true; } | sed 's/^| `//; s/`$//' |
    while IFS= read -r path; do
      if [[ "$path" =~ ^([^{]*)\{([^}]*)\}(.*)$ ]]; then
        prefix="${BASH_REMATCH[1]}" choices="${BASH_REMATCH[2]}" suffix="${BASH_REMATCH[3]}"
        IFS=, read -ra list <<<"$choices"
        for choice in "${list[@]}"; do echo "$prefix$choice$suffix"; done
      else
        echo "$path"
      fi
    done | { if have_xliff2qvr; then cat; else grep -v xliff2qvr; fi; } | sort
}

# Installs the build into ROOT with the prefix /usr, as the package does.
install_into() {
  DESTDIR="$1" cmake --install "$build_dir" --prefix /usr >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; return 1; }
}

# The files and links under ROOT/usr, relative to it, sorted.
files_under() { (cd "$1/usr" && find . \( -type f -o -type l \) -printf '%P\n' | sort); }

# Ends every process still running the program at PATH, which only a check
# started, since PATH is in the check's own temporary folder.
end_processes_of() {
  local exe pid
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$1" ] || continue
    pid="${exe#/proc/}"
    kill "${pid%/exe}" 2>/dev/null || true
  done
}

# Runs a morbanek off screen with the probe style (tests/package/probe/),
# which prints what the window shows and then closes it.
probe_morbanek() {
  QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$probe_plugins" QT_STYLE_OVERRIDE=morbanekprobe \
    timeout 60 "$@" 2>"$tmp/probe.stderr"
}
