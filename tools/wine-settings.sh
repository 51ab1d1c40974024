# The environment every Wine run of the viewer has: the test, run and benchmark commands'
# (tools/wine-env.sh, tools/wine-run.sh, tools/run.sh) and the Debian launcher's, which carries a
# copy of this file made when the package is built. Plain sh, sourced.

# Wine takes the code pages 1251 and 866 from the locale's name, but converts command lines and
# file names between Unix and Windows by its character set: without the locale generated, the
# letters of a Russian name are lost on the way and the file is not found. So Wine always runs
# in this locale, whatever the user's own, compiled for Wine alone.
PISAREL_WINE_LANG=ru_RU.UTF-8
export PISAREL_WINE_LANG

# Wine's settings: no debugging output unless WINEDEBUG asks for some, no Mono or Gecko
# installers asking at the first start, and no menu entries or file associations copied from
# the prefix into this machine's desktop (winemenubuilder).
wine_settings() {
    WINEDEBUG=${WINEDEBUG:--all}
    WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    export WINEDEBUG WINEDLLOVERRIDES
}

# Compiles the Russian locale into the folder $1 unless it is there already (the machine need
# not have it generated). Sets PISAREL_WINE_LOCPATH; says why on standard error when it fails.
wine_locale_make() {
    if [ ! -e "$1/$PISAREL_WINE_LANG/LC_CTYPE" ]; then
        mkdir -p "$1" || return 1
        # localedef exits 1 for mere warnings; the compiled locale is what counts.
        LC_ALL=C localedef -i "${PISAREL_WINE_LANG%%.*}" -f UTF-8 "$1/$PISAREL_WINE_LANG" \
            >"$1/localedef.log" 2>&1 || true
        if [ ! -e "$1/$PISAREL_WINE_LANG/LC_CTYPE" ]; then
            cat "$1/localedef.log" >&2
            echo "could not generate the locale $PISAREL_WINE_LANG in $1" >&2
            return 1
        fi
    fi
    PISAREL_WINE_LOCPATH=$1
    export PISAREL_WINE_LOCPATH
}

# The Wine locale for the rest of this shell, for a plain sh script that only runs Wine (bash
# would try the locale itself and, not finding it on its own path, warn).
wine_locale_use() {
    LOCPATH=$PISAREL_WINE_LOCPATH
    LANG=$PISAREL_WINE_LANG
    LC_ALL=$PISAREL_WINE_LANG
    export LOCPATH LANG LC_ALL
    unset LANGUAGE
}

# Runs a program with the Wine locale, leaving this shell's own.
wine_run() {
    env -u LANGUAGE LOCPATH="$PISAREL_WINE_LOCPATH" LANG="$PISAREL_WINE_LANG" \
        LC_ALL="$PISAREL_WINE_LANG" "$@"
}
