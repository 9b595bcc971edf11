"""Adds screen layout (canvases, rects) to level files in place, touching only the objects it names so the
rest of each file keeps its hand formatting. Running it again sets the same fields again."""
import json


def spans(text, start, end):
    """Top-level elements of the JSON array or object body text[start:end] as (begin, end) pairs."""
    out, depth, i, begin, in_str = [], 0, start, None, False
    while i < end:
        c = text[i]
        if in_str:
            if c == '\\':
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
            if depth == 0 and begin is None:
                begin = i
        elif c in '[{':
            if depth == 0 and begin is None:
                begin = i
            depth += 1
        elif c in ']}':
            depth -= 1
            if depth == 0 and begin is not None and c == '}':
                out.append((begin, i + 1))
                begin = None
        i += 1
    return out


def closing(text, i):
    """Index just past the bracket that closes the one at i."""
    depth, in_str = 0, False
    while True:
        c = text[i]
        if in_str:
            if c == '\\':
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
        elif c in '[{':
            depth += 1
        elif c in ']}':
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1


def key_value(text, obj_begin, obj_end, key):
    """(begin, end) of the value of `key` directly inside the object at text[obj_begin:obj_end], or None."""
    depth, i, in_str, s = 0, obj_begin, False, None
    while i < obj_end:
        c = text[i]
        if in_str:
            if c == '\\':
                i += 1
            elif c == '"':
                in_str = False
                if depth == 1 and text[s:i + 1] == '"%s"' % key:
                    j = text.index(':', i) + 1
                    while text[j] in ' \n\t':
                        j += 1
                    return j, closing(text, j) if text[j] in '[{' else text.index(',', j)
        elif c == '"':
            in_str = True
            s = i
        elif c in '[{':
            depth += 1
        elif c in ']}':
            depth -= 1
        i += 1
    return None


def edit(path, changes, new_objects=()):
    text = open(path, encoding='utf-8').read()
    objs = key_value(text, 0, len(text), 'objects')
    # Edit from the end so earlier offsets stay valid.
    elems = spans(text, objs[0] + 1, objs[1] - 1)
    after = {a: o for a, o in new_objects}
    for b, e in reversed(elems):
        o = json.loads(text[b:e])
        oid = o.get('id')
        if oid in after and not any('"%s"' % x['id'] in text for x in after[oid]):
            text = text[:e] + ',\n  ' + ', '.join(json.dumps(x, ensure_ascii=False) for x in after[oid]) + text[e:]
        if oid not in changes:
            continue
        add, merge = changes[oid]
        merge = dict(merge)
        have = [c.get('type') for c in o.get('components', [])]
        for t in add:
            if t['type'] in have:
                merge[t['type']] = {k: v for k, v in t.items() if k != 'type'}
        add = [t for t in add if t['type'] not in have]
        comps = key_value(text, b, e, 'components')
        if comps:
            cb, ce = comps
            for cbeg, cend in reversed(spans(text, cb + 1, ce - 1)):
                c = json.loads(text[cbeg:cend])
                if c.get('type') in merge:
                    c.update(merge[c['type']])
                    text = text[:cbeg] + json.dumps(c, ensure_ascii=False) + text[cend:]
            if not add:
                continue
            ins = ', '.join(json.dumps(t, ensure_ascii=False) for t in add)
            inner = text[cb + 1:ce - 1].strip()
            text = text[:cb + 1] + ins + (', ' if inner else '') + text[cb + 1:]
        else:
            ins = '"components": [%s], ' % ', '.join(json.dumps(t, ensure_ascii=False) for t in add)
            text = text[:b + 1] + ins + text[b + 1:]
    json.loads(text)
    open(path, 'w', encoding='utf-8').write(text)


def rect(amin, amax, pivot, pos, size):
    return {'type': 'RectTransform', 'anchorMin': amin, 'anchorMax': amax, 'pivot': pivot,
            'anchoredPosition': pos, 'sizeDelta': size}


CANVAS = {'type': 'Canvas', 'referenceResolution': [1280, 720], 'matchWidthOrHeight': 1}
FULL = rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def top_left(x, y, w, h):
    return rect([0, 0], [0, 0], [0, 0], [x, y], [w, h])


def in_row(x, y, w, h):
    """A rect at (x, y) from the parent's top left, its width a span of the parent from x."""
    return rect([0, 0], [0, 0], [0, 0], [x, y], [w, h])
