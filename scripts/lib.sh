# Sourced by the scripts: what they share about architectures, Wine and paths.

# bits_of ARCH: 32 for i686, 64 for x86_64.
bits_of() {
  case $1 in i686) echo 32 ;; x86_64) echo 64 ;; *) echo "unknown architecture: $1" >&2; return 1 ;; esac
}

# wine_arch_of ARCH: the Wine prefix architecture (win32, win64).
wine_arch_of() { local bits; bits=$(bits_of "$1") && echo "win$bits"; }

# arch_of_zip ZIP: the architecture of a release zip (…-win32.zip, …-win64.zip).
arch_of_zip() {
  case $(basename "$1" .zip) in *-win32) echo i686 ;; *-win64) echo x86_64 ;;
    *) echo "not a release zip: $1" >&2; return 1 ;; esac
}

# wine_loader WINE_ARCH: the loader of that bitness (Debian's wine32 and wine64).
wine_loader() {
  local w=/usr/lib/wine/wine
  [ "$1" = win64 ] && w=/usr/lib/wine/wine64
  [ -x "$w" ] || w=wine
  echo "$w"
}

# Quiet Wine: no debug channels, no .NET or HTML engine set-up in a new prefix;
# a value set by the caller stays.
wine_quiet_env() {
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

# winpath PATH: a Linux path as Windows programs in a prefix see it (a new
# prefix maps Z: to /). PATH must be absolute.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
