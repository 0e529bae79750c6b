# Joins the RES lines of sweep.log (wrapped by the log) and marks the fits whose
# output said their coefficients are questionable.
import sys,re
lines=open(sys.argv[1]).read().split('\n')
out=[];cur=None;quest=set();block=None
for l in lines:
    if l.startswith('> ') and cur is not None:
        cur+=l[2:]; continue
    if cur is not None: out.append(cur); cur=None
    if l.startswith('BEGIN '): block=tuple(l.split()[1:3])
    if 'questionable' in l and block: quest.add(block)
    if l.startswith('RES '): cur=l
for r in out:
    f=r.split()
    key=(f[1],f[2])
    print(r + (' QUEST' if key in quest else ''))
