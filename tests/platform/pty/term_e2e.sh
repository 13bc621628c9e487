#!/usr/bin/env bash
# End-to-end check of the terminal backend in a real terminal (tmux): drawing, keys,
# UTF-8 input, the too-small message and redraw on resize, and restoring the terminal.
set -u
export LC_ALL=C.UTF-8  # tmux shows the glyphs only in a UTF-8 locale
demo=$1
sock=qv-term-e2e-$$
t() { tmux -L "$sock" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t e2e 2>/dev/null | sed 's/^/  | /'; t kill-server 2>/dev/null; exit 1; }
screen() { t capture-pane -p -t e2e; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $((${2:-5} * 10))); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  return 1
}
# An interactive shell with job control runs the demo, as a user would.
start() {  # columns rows environment
  t -f /dev/null new-session -d -s e2e -x "$1" -y "$2" "env -i PATH=/usr/bin:/bin HOME=/tmp PS1='$ ' bash --norc --noprofile -i" || exit 1
  t send-keys -t e2e "$3 TERM=tmux-256color $demo; echo DEMO-ENDED status=\$?" Enter
}
start 80 25 ""
wait_for "ctl:" || fail "screen not drawn"
wait_for "rows=25 mode=3" || fail "status line"
screen | grep -qF "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂" || fail "control glyphs"
screen | grep -qF "┌─┐│└┘ ░▒▓█ éüß£" || fail "box and accented glyphs"
t send-keys -t e2e F1; wait_for "key ch=00 scan=3B" || fail "F1"
t send-keys -t e2e C-Left; wait_for "key ch=00 scan=73" || fail "Ctrl-Left"
t send-keys -t e2e S-F2; wait_for "key ch=00 scan=55" || fail "Shift-F2"
t send-keys -t e2e M-x; wait_for "key ch=00 scan=2D" || fail "Alt-X"
t send-keys -t e2e -l "é"; wait_for "key ch=82 scan=00" || fail "é"
t send-keys -t e2e S-Up; wait_for "scan=48 shift=02" || fail "Shift-Up with left Shift"
t send-keys -t e2e F12 C-Up; wait_for "scan=48 shift=11" || fail "Scroll Lock and Ctrl-Up as right Shift"
t send-keys -t e2e F12 Enter; wait_for "key ch=0D scan=1C shift=00" || fail "Enter, Scroll Lock off"
t send-keys -t e2e -l $'\e[<0;10;5M'; wait_for "mouse col=10 row=5 buttons=1" || fail "mouse press"
t send-keys -t e2e -l $'\e[<2;12;6M\e[<2;12;6m'; wait_for "mouse col=12 row=6 buttons=1" || fail "right click with left held"
t send-keys -t e2e -l $'\e[<0;12;6m'; wait_for "mouse col=12 row=6 buttons=0" || fail "mouse release"
t set-buffer "xü"; t paste-buffer -p -t e2e; wait_for "key ch=81 scan=00" || fail "bracketed paste"
t resize-window -t e2e -x 70 -y 20 2>/dev/null || t refresh-client -t e2e -C 70x20
wait_for "Terminal too small: need 80x25" || fail "too small message"
t send-keys -t e2e a; sleep 0.3
t resize-window -t e2e -x 90 -y 30 2>/dev/null || t refresh-client -t e2e -C 90x30
wait_for "ctl:" || fail "redraw after resize"
screen | grep -qF "typed:a" && fail "a key typed while too small was delivered"
demo_pid=$(screen | sed -n 's/.* pid=\([0-9]*\).*/\1/p' | head -1)
[ -n "$demo_pid" ] || fail "no demo process"
kill -TSTP "$demo_pid"; wait_for "Stopped" || fail "not stopped by SIGTSTP"
screen | grep -qF "DEMO " && fail "terminal not restored on suspend"
t send-keys -t e2e "clear; fg; echo FG-ENDED status=\$?" Enter; wait_for "ctl:" || fail "redraw after continue"
t send-keys -t e2e F3; wait_for "key ch=00 scan=3D" || fail "keys after continue"
t send-keys -t e2e Escape; wait_for "FG-ENDED status=0" || fail "Esc ends with status 0"
screen | grep -qF "DEMO " && fail "alternate screen left behind"
t kill-server

# Monochrome with NO_COLOR; SIGTERM ends through the exit procedures and restores.
sock=$sock-2
start 80 26 "NO_COLOR=1"
wait_for "rows=26 mode=7" || fail "monochrome when NO_COLOR is set"
demo_pid=$(screen | sed -n 's/.* pid=\([0-9]*\).*/\1/p' | head -1)
kill -TERM "$demo_pid"
wait_for "DEMO-ENDED status=143" || fail "SIGTERM ends with status 143"
screen | grep -qF "DEMO " && fail "terminal not restored after SIGTERM"
t kill-server
# An end with an error code leaves the last screen readable on the normal screen.
sock=$sock-3
start 80 25 ""
wait_for "ctl:" || fail "screen not drawn"
t send-keys -t e2e F7 q
wait_for "DEMO-ENDED status=3" || fail "error end with status 3"
screen | grep -qF "key ch=71 scan=10" || fail "last screen not left on the normal screen"
t kill-server
echo "terminal end-to-end: passed"
