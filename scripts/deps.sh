# Sourced by the other scripts: makes sure the Debian packages the build and
# the tests need are installed. As root it installs what is missing with
# apt-get; otherwise it names the packages and stops.

LUMARO_PACKAGES=(
  cmake g++ make pkg-config python3 clang-format clang-tidy
  qt6-base-dev qt6-image-formats-plugins
  libturbojpeg0-dev libjpeg62-turbo-dev libimagequant-dev libx11-dev libxss-dev libxext-dev
  libspng-dev libpng-dev libgif-dev libwebp-dev liblcms2-dev
  # HEIC and AVIF: libheif, whose HEVC (libde265) and AV1 (libdav1d, libaom)
  # decoders are linked in, not plugins; JPEG XL: libjxl; SVG: Qt's module.
  libheif-dev libheif1 libde265-0 libdav1d6 libaom3 libjxl-dev qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-xserver-utils imagemagick xserver-xorg-core xserver-xorg-video-dummy
  dbus-daemon dbus-session-bus-common python3-dbus python3-gi weston
  fonts-dejavu-core
  qt6-wayland
  desktop-file-utils appstream groff man-db libxml2-utils shared-mime-info
  dpkg-dev debootstrap
)

lumaro_missing_packages() {
  local missing=()
  for package in "${LUMARO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  echo "${missing[@]}"
}

lumaro_install_deps() {
  local missing
  missing=$(lumaro_missing_packages)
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
