#!/usr/bin/python3
"""Where the engine placed each scan, read off its cameras rather than off the picture.

camera_placement.py SETDIR: SETDIR holds the scans, truth.json (scan pixel (x, y) -> source, as the evaluation sets
have it) and the cameras file a run with writeToFile left there (results\bundle\cameras\cameras.txt, or the last
cameras0NN.txt). A 5 x 5 grid of each joined scan is carried onto the picture plane by its camera and onto the source
by its true map; one similarity plane -> source is fitted to all of them, and each scan's worst departure from it is
printed in source pixels ('out' for a scan the stitch left out). Unlike a judge that finds each scan in the picture by
correlation, nothing here depends on the blend or on what lies beyond the picture's covered part.
"""
import json, sys, numpy as np, cv2, glob, os
d = sys.argv[1]
fn = os.path.join(d, 'results\\bundle\\cameras\\cameras.txt')
if not os.path.exists(fn):
    c = sorted(glob.glob(os.path.join(d, 'results\\bundle\\cameras\\cameras0*.txt')))
    if not c:
        sys.exit('%s: no cameras file (run with writeToFile 1)' % d)
    fn = c[-1]
tok = open(fn).read().split()
pos = 0
def nxt():
    global pos; pos += 1; return tok[pos-1]
def vec():
    k = int(nxt()); return [nxt() for _ in range(k)]
n = int(nxt())
cams = []
for i in range(n):
    proj = nxt()
    for _ in range(5): vec()
    nxt(); nxt()
    mats = []
    for _ in range(9):
        nd = int(nxt()); dims = [int(nxt()) for _ in range(nd)]
        cnt = int(np.prod(dims)) if nd else 0
        vals = [float(nxt()) for _ in range(cnt)]
        mats.append(np.array(vals).reshape(dims) if cnt else None)
    cams.append(mats[3] if proj != 'none' else None)
nd = int(nxt()); dims = [int(nxt()) for _ in range(nd)]
inc = [int(float(nxt())) for _ in range(int(np.prod(dims)) if nd else 0)]
truth = json.load(open(os.path.join(d, 'truth.json')))
names = sorted(truth['maps'])
if __name__ == '__main__':
    src, dst, owner = [], [], []
    for i, nm in enumerate(names):
        if cams[i] is None or (inc and not inc[i]): continue
        im = cv2.imread(os.path.join(d, nm), 0); h, w = im.shape
        T = np.array(truth['maps'][nm]); Hinv = np.linalg.inv(cams[i])
        for y in np.linspace(0, h-1, 5):
            for x in np.linspace(0, w-1, 5):
                p = Hinv @ [x, y, 1]; src.append(p[:2]/p[2]); dst.append(T @ [x, y, 1]); owner.append(i)
    src = np.array(src); dst = np.array(dst); owner = np.array(owner)
    A = []; b = []
    for (x, y), (u, v) in zip(src, dst):
        A.append([x, -y, 1, 0]); b.append(u); A.append([y, x, 0, 1]); b.append(v)
    p, *_ = np.linalg.lstsq(np.array(A), np.array(b), rcond=None)
    a, bb, tx, ty = p
    pred = np.stack([a*src[:,0]-bb*src[:,1]+tx, bb*src[:,0]+a*src[:,1]+ty], 1)
    err = np.hypot(*(pred-dst).T)
    print('worst %.2f' % err.max(), ' '.join('%s:%s' % (names[i][5:7], ('%.2f' % err[owner==i].max()) if (owner==i).any() else 'out') for i in range(n)))
