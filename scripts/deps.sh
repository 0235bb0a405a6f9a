# Sourced by the other scripts: makes sure the Debian packages the build and
# the tests need are installed (lumaro_install_deps), or only those a build
# of the program needs (lumaro_install_deps $(lumaro_build_packages)). As root
# it installs what is missing with apt-get; otherwise it names the packages
# and stops. JOBS=N caps the jobs of every build and test run (lumaro_jobs;
# default: all cores).

LUMARO_PACKAGES=(
  cmake g++ make pkg-config python3 clang-format clang-tidy
  qt6-base-dev qt6-image-formats-plugins
  libturbojpeg0-dev libjpeg62-turbo-dev libimagequant-dev libx11-dev libxss-dev libxext-dev libxrandr-dev
  libspng-dev libpng-dev libgif-dev libwebp-dev liblcms2-dev
  # HEIC and AVIF: libheif, whose HEVC (libde265) and AV1 (libdav1d, libaom)
  # decoders are linked in, not plugins; JPEG XL: libjxl; SVG: Qt's module.
  libheif-dev libheif1 libde265-0 libdav1d6 libaom3 libjxl-dev qt6-svg-dev
  # The decoder helper's system-call filter.
  libseccomp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-xserver-utils imagemagick xserver-xorg-core xserver-xorg-video-dummy
  # Window managers and panels the show is tried under.
  icewm xfwm4 xfce4-panel openbox wmctrl dbus-x11 x11-utils
  dbus-daemon dbus-session-bus-common python3-dbus python3-gi weston
  fonts-dejavu-core
  qt6-wayland
  desktop-file-utils appstream groff man-db libxml2-utils shared-mime-info gtk-update-icon-cache
  xdg-utils libfile-mimeinfo-perl
  dpkg-dev debootstrap lintian devscripts
)

# What a build of the program and its Debian package needs: the toolchain,
# CPack's helpers, and the library packages above but the test frameworks.
LUMARO_TEST_LIBRARIES=(libgtest-dev libgmock-dev libbenchmark-dev)
lumaro_build_packages() {
  local packages=(cmake g++ make pkg-config dpkg-dev file) package
  for package in "${LUMARO_PACKAGES[@]}"; do
    [[ $package == *-dev ]] || continue
    [[ " ${LUMARO_TEST_LIBRARIES[*]} ${packages[*]} " == *" $package "* ]] || packages+=("$package")
  done
  echo "${packages[@]}"
}

# The number of jobs builds and test runs may take: JOBS, or every core.
lumaro_jobs() {
  local jobs=${JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS must be a whole number of jobs, 1 or more (it is '$jobs')" >&2
    exit 2
  fi
  echo "$jobs"
}

# The packages of the arguments, or of LUMARO_PACKAGES without any, that are
# not installed.
lumaro_missing_packages() {
  local missing=() package
  (($#)) || set -- "${LUMARO_PACKAGES[@]}"
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  echo "${missing[@]}"
}

lumaro_install_deps() {
  local missing
  missing=$(lumaro_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "Lumaro needs these Debian packages: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
    exit 1
  fi
}
