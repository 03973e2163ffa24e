# Sourced by every script that runs Windows programs, both bitnesses: a private Wine prefix
# inside the build tree, quiet, without the offers to install Wine's browser and .NET
# engines or the start menu entries Wine would make for the prefix's programs (in the
# user's home, at every start of a prefix), and the one virtual screen size the tests and
# pictures use.
FRAGSCOPE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$FRAGSCOPE_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine takes its language and ANSI code page from the locale: pin them, so every machine
# gets the same texts, conversions and pictures (C.UTF-8 is built into Debian's C library).
export LC_ALL=C.UTF-8
# Xvfb's screen has no resource database, and Xlib, finding none, searches the files for one
# again whenever Wine makes a pixmap (thousands of failed opens a test): an empty one, read
# once, ends that.
export XENVIRONMENT="${XENVIRONMENT:-/dev/null}"
WINE64=/usr/lib/wine/wine64
# Debian's wine64 puts no wineserver on the PATH: its server is called by its place.
WINESERVER64=/usr/lib/wine/wineserver64
FRAGSCOPE_SCREEN="${FRAGSCOPE_SCREEN:-1280x1024x24}"

# A value written into a prefix's registry file (system.reg or user.reg) while no
# wineserver serves it: SECTION as the file writes it (backslashes doubled), without its
# brackets, DATA as the file writes it. A value of that name already there is replaced.
set_registry_value() {  # FILE SECTION NAME DATA
    SECTION="[$2]" NAME="\"$3\"" DATA="$4" awk '
        BEGIN { section = ENVIRON["SECTION"]; name = ENVIRON["NAME"]; data = ENVIRON["DATA"] }
        /^\[/ { inSection = (index($0, section) == 1) }
        inSection && index($0, name "=") == 1 { next }
        { print }
        index($0, section) == 1 { print name "=" data; written = 1 }
        END { if (!written) print "\n" section "\n" name "=" data }
    ' "$1" > "$1.new" && mv "$1.new" "$1"
}

# Names in other scripts. Windows links its interface faces to its fonts of other scripts
# (HKLM\...\FontLink\SystemLink): a character the face lacks is drawn in the first linked
# font that has it. Wine has none of the faces the panel names ("Microsoft Sans Serif",
# "Tahoma") and draws them in Liberation Sans (else DejaVu Sans): those two are linked to the
# CJK font that scripts/setup.sh installs. (A link on a face Wine does not have makes Wine
# draw that face in the linked font.) Written into the prefix's registry file while no
# wineserver serves it.
link_fonts() {  # PREFIX: answers 0 when its file has the links or now has them
    local file="$1/system.reg" face
    [ -f "$file" ] || return 0
    for face in "Liberation Sans" "DejaVu Sans"; do
        set_registry_value "$file" 'Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink' \
            "$face" 'str(7):"wqy-microhei.ttc,WenQuanYi Micro Hei\0"' || return 1
    done
}

# Runs a command on a virtual screen of its own (Xvfb), of the size above.
virtual_screen() {
    xvfb-run -a -s "-screen 0 $FRAGSCOPE_SCREEN" "$@"
}
# Runs a command on the display there is, else on a virtual screen.
on_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else virtual_screen "$@"; fi
}

# The ids of the processes pgrep finds with PGREP_ARGUMENTS that run in the prefix (Wine's
# processes carry their prefix in their environment), one a line.
prefix_processes() {  # PREFIX PGREP_ARGUMENTS...
    local prefix=$1 pid
    shift
    for pid in $(pgrep "$@"); do
        tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix" && echo "$pid"
    done
}
# Whether a process whose command line matches PATTERN runs in the prefix.
prefix_has_process() {  # PREFIX PATTERN
    [ -n "$(prefix_processes "$1" -f "$2")" ]
}
