#!/usr/bin/env bash
# Sourced by the test command: a private CUPS server with one cups-pdf queue, made the default,
# for the printing tests under Wine. cups_env_start exports CUPS_SERVER (Wine's libcups and
# lpadmin talk to it), PISAREL_CUPS_DIR (the server's temporary directory, its logs in log/)
# and PISAREL_PDF_DIR (where the printed PDFs appear, named job_N-title.pdf); cups_env_stop
# tears everything down again. A system cupsd, if any, is never touched. Needs root, as cupsd does.
#
# The cups-pdf backend reads its settings only from /etc/cups (cups-pdf.conf, or
# cups-pdf-NAME.conf for a queue whose device is cups-pdf:/NAME), so the one file this leaves
# outside its temporary directory is /etc/cups/cups-pdf-$PISAREL_CUPS_QUEUE.conf, named after
# this run's queue and removed by cups_env_stop. It sends the output, spool and log of that
# queue into the temporary directory.

cups_env_start() {
    PISAREL_CUPS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-cups.XXXXXX")
    # The filters run as user lp and must reach the spool below.
    chmod 755 "$PISAREL_CUPS_DIR"
    local dir=$PISAREL_CUPS_DIR
    mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/pdf" \
        "$dir/pdf-spool"
    chmod 755 "$dir/pdf"
    # One name for the queue and its backend settings, unique to this run.
    PISAREL_CUPS_QUEUE="pisarel$$"

    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
FileDevice No
EOF
    # A local socket only: no port to collide with another run or a system cupsd.
    cat >"$dir/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
    # Label 1 puts "job_N-" before every file name, so a test can tell the jobs apart and
    # count them. TitlePref 1 names the file after the job's name: the title cups-pdf reads
    # from the PostScript itself comes with stray bytes after it.
    cat >"/etc/cups/cups-pdf-$PISAREL_CUPS_QUEUE.conf" <<EOF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/pdf-spool
Log $dir/log
LogType 1
Label 1
TitlePref 1
Grp root
EOF

    /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        >"$dir/log/cupsd.out" 2>&1 &
    PISAREL_CUPSD_PID=$!
    export CUPS_SERVER="$dir/cups.sock"
    export PISAREL_CUPS_DIR
    export PISAREL_PDF_DIR="$dir/pdf"
    for _ in $(seq 200); do
        cups_env_running && break
        kill -0 "$PISAREL_CUPSD_PID" 2>/dev/null || break
        sleep 0.05
    done
    if ! cups_env_running; then
        echo "cups-env: the private cupsd did not start:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
        return 1
    fi
    cups_env_ppd >"$dir/etc/pisarel.ppd"
    lpadmin -p "$PISAREL_CUPS_QUEUE" -v "cups-pdf:/$PISAREL_CUPS_QUEUE" -P "$dir/etc/pisarel.ppd" \
        -E 2>/dev/null &&
        lpadmin -d "$PISAREL_CUPS_QUEUE"
}

# The queue's PPD: cups-pdf's own, the one without options (the other one's defaults would
# override Label and TitlePref above), with one paper added and made the default: 50 x 80 mm
# at 600 x 960 pixels, 12 pixels a millimetre, a printer whose page arithmetic is easy to
# follow by hand. Wine's PostScript driver takes HORZRES = width in points x dpi / 72 and
# HORZSIZE = HORZRES x 25.4 / dpi, both truncated, so 143.1 x 228.9 points at 302 dpi give
# exactly those numbers. Wine reads a resolution only in the form NxMdpi ("302dpi" would be
# 30 x 2), and it keeps 300 dpi while the PPD offers it, so 302 x 302 is the only one offered.
cups_env_ppd() {
    local paper='50x80mm/50 x 80 mm:'
    local size='"<</PageSize[143.1 228.9]/ImagingBBox null>>setpagedevice"'
    local resolution='302x302dpi/302 DPI: "<</HWResolution[302 302]>>setpagedevice"'
    local keys='PageSize\|PageRegion\|ImageableArea\|PaperDimension'
    sed -e "s/^\*Default\($keys\): A4/*Default\1: 50x80mm/" \
        -e "/^\*PageSize A4\/A4:/a *PageSize $paper $size" \
        -e "/^\*PageRegion A4\/A4:/a *PageRegion $paper $size" \
        -e "/^\*ImageableArea A4\/A4:/a *ImageableArea $paper \"0 0 143.1 228.9\"" \
        -e "/^\*PaperDimension A4\/A4:/a *PaperDimension $paper \"143.1 228.9\"" \
        -e '/^\*Resolution [0-9]*dpi/d' \
        -e 's/^\*DefaultResolution: .*/*DefaultResolution: 302x302dpi/' \
        -e "/^\*OrderDependency: 100 AnySetup \*Resolution/a *Resolution $resolution" \
        /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
}

# True when the private scheduler answers.
cups_env_running() {
    LC_ALL=C lpstat -r 2>/dev/null | grep -q 'scheduler is running'
}

cups_env_stop() {
    if [ -n "${PISAREL_CUPSD_PID:-}" ]; then
        kill "$PISAREL_CUPSD_PID" 2>/dev/null
        wait "$PISAREL_CUPSD_PID" 2>/dev/null
    fi
    [ -n "${PISAREL_CUPS_QUEUE:-}" ] && rm -f "/etc/cups/cups-pdf-$PISAREL_CUPS_QUEUE.conf"
    [ -n "${PISAREL_CUPS_DIR:-}" ] && rm -rf "$PISAREL_CUPS_DIR"
    PISAREL_CUPSD_PID=
    PISAREL_CUPS_QUEUE=
    PISAREL_CUPS_DIR=
    unset CUPS_SERVER PISAREL_PDF_DIR PISAREL_CUPS_DIR
    return 0
}
