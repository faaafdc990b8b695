#!/bin/bash
# Drives the real tallybrook binary on an Xvfb display inside a private network
# namespace, where an ordinary web server (nginx) answers on 127.0.0.1:80 with
# a hiscore page, once whole (Content-Length) and once streamed through a
# substitution filter (chunked transfer coding, in chunks that cut rows). Both
# lookups must leave the same grid on screen, and a page without "</html>" on
# a connection that nginx keeps open must show at once.
#
#   nginx-e2e.sh APP NGINX CHECKER NETNS_ENTER OUTPUT_DIR
#
# nginx runs as the namespace's own user with its configuration, pid file, logs
# and temporary files in the test's temporary directory; it needs no root.
# Screenshots go to OUTPUT_DIR/e2e-nginx-*.png. Exits 77 (skipped) when nginx
# (unpacked by tools/scripts/unpack-nginx.sh), Xvfb, the X tools or a network
# namespace are missing.
# shellcheck disable=SC2154 # the shared figures come from load_script_values
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

if [[ "${1:-}" != --inside ]]; then
    [[ -x "${2:-}" ]] || skip "no nginx at '${2:-}' (make test unpacks it: tools/scripts/unpack-nginx.sh)"
    skip_without curl curl
    skip_without convert imagemagick
    skip_without compare imagemagick
fi
enter_private_network "$0 APP NGINX CHECKER NETNS_ENTER OUTPUT_DIR" "$@"
shift

readonly App=$1 Nginx=$2 Checker=$3 OutputDir=$5
# The player names choose the page: the same page whole or streamed, and a
# name without a page.
readonly WholePlayer=Whole StreamedPlayer=Streamed MissingPlayer=Nobody
# Bytes nginx reads from the page at a time, so the filtered page leaves in
# chunks of this size; the page is a few times larger.
readonly StreamBufferBytes=2048
readonly PageRows=24
# The crafts of the page's rows, one per row; the figures are made up below.
readonly Crafts=(Weaving Pottery Joinery Brewing Glassblowing Tanning Thatching Dyeing
    Masonry Cooperage Basketry Carving Spinning Felting Bookbinding Candlemaking
    Soapmaking Ropemaking Wheelwrighting Milling Baking Cheesemaking Quilting Lacemaking)
ServerPid="" AppPid=""
make_work_dir nginx-e2e AppPid ServerPid XvfbPid
readonly NginxDir=$WorkDir/nginx

# A player page of PageRows rows in the shape the row pattern reads, each row a
# line of its own.
write_page() {
    local Row
    echo '<!DOCTYPE html>'
    echo '<html><head><title>Personal hiscores</title></head><body><!-- page -->'
    echo '<table class="hiscores"><tr><th>Craft</th><th>Rank</th><th>Level</th><th>Exp</th></tr>'
    for ((Row = 0; Row < PageRows; Row++)); do
        printf '<tr><td class="icon"><img src="/img/craft-%d.png" alt=""></td>' "$Row"
        printf '<td><a href="overall.ws?table=%d&amp;user=x">%s</a></td> ' "$Row" "${Crafts[Row]}"
        printf '<td align="right">%d</td> <td align="right">%d</td> <td align="right">%d</td></tr>\n' \
            $((7919 * (Row + 3) % 100000)) $((11 + Row * 37 % 90)) $((Row * 48271 % 1000000 + 512))
    done
    echo '</table></body></html>'
}

write_config() {
    local Path=${HiscoresURLPath%%\?*} Query=${HiscoresURLPath#*\?}
    local Key=${Query%=}
    mkdir -p "$NginxDir/html/players" "$NginxDir/temp"
    write_page >"$NginxDir/html/players/$WholePlayer.html"
    cp "$NginxDir/html/players/$WholePlayer.html" "$NginxDir/html/players/$StreamedPlayer.html"
    # An error page without "</html>", framed by its Content-Length alone.
    echo '<html><body><p>No such player' >"$NginxDir/html/missing.html"
    cat >"$NginxDir/nginx.conf" <<EOF
user $(id -un) $(id -gn);
daemon off;
master_process off;
worker_processes 1;
pid $NginxDir/nginx.pid;
error_log $NginxDir/error.log info;
events { worker_connections 64; }
http {
    access_log $NginxDir/access.log;
    client_body_temp_path $NginxDir/temp/body;
    proxy_temp_path $NginxDir/temp/proxy;
    fastcgi_temp_path $NginxDir/temp/fastcgi;
    uwsgi_temp_path $NginxDir/temp/uwsgi;
    scgi_temp_path $NginxDir/temp/scgi;
    default_type text/html;
    sendfile off;
    output_buffers 1 $StreamBufferBytes;
    keepalive_timeout 300s;
    server {
        listen $ServiceEndpoint;
        root $NginxDir/html;
        error_page 404 /missing.html;
        location = $Path { rewrite ^ /players/\$arg_$Key.html last; }
        location = /players/$StreamedPlayer.html {
            sub_filter '<!-- page -->' '<!-- streamed -->';
        }
    }
}
EOF
}

start_nginx() {
    write_config
    "$Nginx" -e "$NginxDir/error.log" -p "$NginxDir" -c "$NginxDir/nginx.conf" \
        >"$WorkDir/nginx.log" 2>&1 &
    ServerPid=$!
    wait_until "$StartTimeout" page_answers "$WholePlayer" ||
        fail "nginx did not answer: $(tail -n 5 "$NginxDir/error.log" 2>/dev/null)"
    echo "nginx $("$Nginx" -v 2>&1 | sed 's/^nginx version: //') on $ServiceEndpoint"
}

page_url() { echo "http://$ServiceEndpoint$HiscoresURLPath$1"; }

page_answers() { curl --silent --output /dev/null "$(page_url "$1")"; }

# Fetches Player's page as sent (chunk framing kept) into WorkDir/Player.raw
# and its header section into WorkDir/Player.head.
fetch_raw() {
    curl --silent --show-error --raw --dump-header "$WorkDir/$1.head" \
        --output "$WorkDir/$1.raw" "$(page_url "$1")"
}

# Counts the chunks of a chunked body in ChunkCount, and in CutChunks those
# whose data ends inside a line (the page has one row per line).
count_chunks() {
    local Raw=$1 SizeLine Size Data
    ChunkCount=0 CutChunks=0
    while IFS= read -r SizeLine; do
        SizeLine=${SizeLine%$'\r'}
        [[ $SizeLine =~ ^[0-9a-fA-F]+$ ]] || fail "not a chunk-size line: '$SizeLine'"
        Size=$((16#$SizeLine))
        ((Size > 0)) || return 0
        IFS= read -r -N "$Size" Data || fail "a chunk shorter than its size"
        ChunkCount=$((ChunkCount + 1))
        [[ $Data == *$'\n' ]] || CutChunks=$((CutChunks + 1))
        IFS= read -r _ || fail "no line end after a chunk"
    done <"$Raw"
    fail "no last chunk"
}

check_framing() {
    export LC_ALL=C
    fetch_raw "$WholePlayer"
    grep -qi '^content-length:' "$WorkDir/$WholePlayer.head" ||
        fail "the whole page came without Content-Length"
    ! grep -qi '^transfer-encoding:' "$WorkDir/$WholePlayer.head" ||
        fail "the whole page came with a transfer coding"
    ok "the whole page has Content-Length $(grep -i '^content-length:' \
        "$WorkDir/$WholePlayer.head" | tr -dc 0-9)"
    fetch_raw "$StreamedPlayer"
    grep -qi '^transfer-encoding: *chunked' "$WorkDir/$StreamedPlayer.head" ||
        fail "the streamed page did not come chunked"
    count_chunks "$WorkDir/$StreamedPlayer.raw"
    ((ChunkCount >= 2 && CutChunks >= 1)) ||
        fail "want the streamed page in several chunks, cut inside rows: $ChunkCount chunks, $CutChunks cut"
    ok "the streamed page comes in $ChunkCount chunks, $CutChunks of them ending inside a row"
    fetch_raw "$MissingPlayer"
    grep -q '^HTTP/1.1 404' "$WorkDir/$MissingPlayer.head" || fail "no 404 for a missing player"
    grep -qi '^content-length:' "$WorkDir/$MissingPlayer.head" ||
        fail "the 404 page came without Content-Length"
    ! grep -q '</html>' "$WorkDir/$MissingPlayer.raw" || fail "the 404 page holds </html>"
    ok "a missing player gets a 404 page with Content-Length and without </html>"
}

mkdir -p "$OutputDir"
start_display -nolisten unix
start_nginx
check_framing
"$App" >"$WorkDir/app.log" 2>&1 &
AppPid=$!
find_window
expect_screen nginx-start empty

# The 404 page ends with its Content-Length and nginx keeps the connection:
# the header row must show at once, not after the idle limit.
look_up "$MissingPlayer"
ScreenWait=$((IdleTimeoutMs / 2000)) expect_screen nginx-missing header

look_up "$WholePlayer"
expect_screen nginx-whole "$PageRows"
look_up "$MissingPlayer"
ScreenWait=$((IdleTimeoutMs / 2000)) expect_screen nginx-missing-again header
look_up "$StreamedPlayer"
expect_screen nginx-streamed "$PageRows"

Difference=$(grid_difference "$OutputDir/e2e-nginx-whole.png" "$OutputDir/e2e-nginx-streamed.png")
[[ $Difference == 0 ]] || fail "the streamed page's grid differs from the whole page's in $Difference pixels"
ok "the streamed page shows the grid of the whole page, pixel for pixel"
Difference=$(grid_difference "$OutputDir/e2e-nginx-whole.png" "$OutputDir/e2e-nginx-missing-again.png")
if ! [[ $Difference =~ ^[0-9]+$ ]] || ((Difference == 0)); then
    fail "the grid comparison does not tell a full grid from a header row ($Difference)"
fi
ok "the grid comparison tells a full grid from a header row: $Difference pixels"

click_exit "$AppPid"
AppPid=""
echo "all nginx end-to-end checks passed"
