# Sourced by scripts/run and scripts/test: installs the Debian 12 packages the
# build and the tests need, when any is missing.
# zlib1g-dev: libxlsxwriter's pkg-config file links -lz, and libxlsxwriter-dev
# does not bring zlib's development files along.
# xvfb, openbox, x11-utils: the window tests on real desktops (an X server, a
# window manager that draws frames, xprop and xwininfo to read them).
# libxcb1-dev: windows are fitted by the frame the window manager reports
# (an X property read through the toolkit's X connection).
# fluxbox: the same window tests under a window manager whose frames carry a
# border of their own.
# locales, libc-l10n: the sources from which the tests compile the locales
# they run under (de_DE, fi_FI, ...), and the C library's translated texts.
# python3-openpyxl: reads the workbooks of the report exports as a
# spreadsheet program would.
QD70_PACKAGES="build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev socat python3 python3-pymodbus python3-serial-asyncio
  clang libclang-rt-14-dev xdg-utils
  libqcustomplot-dev libxlsxwriter-dev zlib1g-dev libgif-dev qt6-image-formats-plugins
  poppler-utils unrtf
  tango-icon-theme unzip
  xvfb openbox fluxbox x11-utils libxcb1-dev
  locales libc-l10n python3-openpyxl"

qd70_install_deps() {
    local missing=""
    for p in $QD70_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "Installing:$missing"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
    fi
}
