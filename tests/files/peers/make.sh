#!/bin/sh
# Makes the peer fixtures: the sample logo (a diagonal, the corners, a few strays) drawn
# as a PBM of 72 x 14, of a startup logo's 84 x 48 and a picture message's 72 x 28, then
# written by netpbm and gammu as each of them writes it. Run it here; the
# tests compare Mosaicon's files with these bytes and read each of them.
set -eu
python3 - <<'PY'
def pbm(name, w, h):
    s = {(y * 5, y) for y in range(14)} | {(0, 0), (71, 0), (0, 13), (71, 13), (40, 3), (41, 3), (9, 11)}
    if w > 72:
        s.add((80, 20))
    if (w, h) != (72, 14):
        s.add((w - 1, h - 1))  # outside the logo: must not show
    rows = [' '.join('1' if (x, y) in s else '0' for x in range(w)) for y in range(h)]
    open(name, 'w').write('P1\n%d %d\n' % (w, h) + '\n'.join(rows) + '\n')
pbm('sample.pbm', 72, 14)
pbm('startup.pbm', 84, 48)
pbm('picture.pbm', 72, 28)
PY
gammu() { command gammu "$@" >/dev/null 2>&1; }
pbmtonokia -fmt NOL sample.pbm > netpbm.nol
pbmtonokia -fmt NGG sample.pbm > netpbm.ngg
pbmtowbmp sample.pbm > netpbm.wbmp
pbmtonokia -fmt NGG startup.pbm > startup.ngg
pbmtonokia -fmt NPM -txt "Hello" picture.pbm > picture.npm
pbmtowbmp startup.pbm > startup.wbmp
ppmtobmp startup.pbm > startup.bmp 2>/dev/null
pnmtopng startup.pbm > startup.png 2>/dev/null
gammu copybitmap startup.bmp startup.nlm
gammu copybitmap startup.bmp startup.nsl
for t in ngg nlm nol xpm wbmp bmp; do gammu copybitmap netpbm.nol gammu.$t OPERATOR; done
gammu copybitmap netpbm.ngg gammu-caller.nlm
rm -f sample.pbm startup.pbm picture.pbm
