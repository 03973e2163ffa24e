#!/usr/bin/env python3
"""Rows as independent readers see a game server, beside the rows the panel shows.

    peer_rows.py panel VIEWER_JSON EMBED_INDEX           rules and players of one panel
    peer_rows.py quakestat RAW_OUTPUT GAME               the same from `quakestat -raw TAB`
    peer_rows.py gamedig JSON_OUTPUT GAME                the same from gamedig's JSON
    peer_rows.py compare A B [--loose] [--quakestat] [RULE...]
                                                         exit 1 when two such files differ
                                                         (the RULEs not compared; --loose:
                                                         rules as gamedig keeps them;
                                                         --quakestat: texts beyond ASCII as
                                                         quakestat prints them)

Each prints one JSON object: {"hostName", "rules": [[name, value]...], "players": [[...]...]},
players as (score, name) with the game's extra column, sorted, so readers line up.
GAME is quake3, halflife or unreal. Comparison texts are printed on a difference.
"""
import json
import re
import sys


HALFLIFE_INFO_NOT_SHOWN = {"protocol", "sv_type", "sv_os", "mod", "bots", "dedicated", "version"}


def shown_name(name):
    """A Quake 3 name as the panel's list shows it: a caret and a digit are a colour."""
    return re.sub(r"\^[0-9]", "", name)


def time_text(seconds):
    t = int(seconds)
    return "%d:%02d:%02d" % (t // 3600, (t // 60) % 60, t % 60)


def panel(path, index):
    with open(path, encoding="latin-1") as f:
        page = json.load(f)
    embed = page["embeds"][int(index)]
    kind = embed["type"].rsplit("-", 1)[-1]
    rules = [list(r) for r in embed["rules"]["rows"]] if embed.get("rules") else []
    players = []
    for row in embed["players"]["rows"] if embed.get("players") else []:
        if kind == "quake3":      # Ping, Score, Player (as the list shows it)
            players.append([row[1], row[2], row[0]])
        elif kind == "halflife":  # Time, Score, Player
            players.append([row[1], row[2], row[0]])
        else:                     # Ping, Score, Player
            players.append([row[1], row[2], row[0]])
    # The Half Life info reply's rows are the panel's own names for its fields.
    return {"hostName": embed["panel"]["hostName"], "rules": sorted(rules), "players": sorted(players)}


def quakestat(path, game):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    head = lines[0].split("\t")
    rules = []
    if game == "quake3":
        # quakestat moves these two of the status reply's rules into its first line.
        rules += [["mapname", head[3]], ["sv_maxclients", head[4]]]
    if game == "halflife":
        rules += [["_MAP", head[3]]]
    if game == "unreal":
        rules += [["hostname", head[2]], ["mapname", head[3]], ["maxplayers", head[4]], ["numplayers", head[5]]]
    for item in lines[1].split("\t") if len(lines) > 1 and lines[1] else []:
        name, _, value = item.partition("=")
        if game == "halflife":
            # The info reply's fields, under the names the panel gives them; the ones it
            # does not show are left out.
            if name in HALFLIFE_INFO_NOT_SHOWN:
                continue
            name = {"gamedir": "_GAMEDIR", "gamename": "_GAME"}.get(name, name)
        rules.append([name, value])
    players = []
    for line in lines[2:]:
        if not line:
            continue
        f = line.split("\t")
        if game == "quake3":      # name, frags, ping
            players.append([f[1], shown_name(f[0]), f[2]])
        elif game == "halflife":  # name, frags, connect time in seconds
            players.append([f[1], f[0], time_text(float(f[2]))])
        else:                     # name, frags, ping, team, skin, mesh, face
            players.append([f[1], f[0], f[2]])
    return {"hostName": head[2], "rules": sorted(rules), "players": sorted(players)}


def gamedig(path, game):
    with open(path, encoding="latin-1") as f:
        state = json.load(f)
    raw = state.get("raw", {})
    players = []
    for p in state["players"]:
        if game == "halflife":
            players.append([str(p["raw"]["score"]), p["name"], time_text(p["raw"]["time"])])
        else:
            players.append([str(p["raw"]["frags"]), p["name"], str(p["raw"]["ping"])])
    if game == "halflife":
        rules = dict(raw.get("rules", {}))
        rules.update({"_MAP": state["map"], "_GAMEDIR": raw["folder"], "_GAME": raw["game"]})
    else:
        rules = {k: v for k, v in raw.items() if not isinstance(v, (dict, list))}
    return {"hostName": state["name"], "rules": sorted([k, plain(v)] for k, v in rules.items()), "players": sorted(players)}


def plain(value):
    """gamedig turns texts that read as numbers or truth values into those."""
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def quakestat_text(text):
    """A text as quakestat prints it (the panel's UTF-8 bytes read one a character): a byte
    from 0x80 loses its high bit, and of what is left the Quake font's digits (0x12 to
    0x1B) print as digits and other control bytes not at all. Letters compare in either
    case: quakestat changes the case of some."""
    out = []
    for c in text:
        b = ord(c)
        if b >= 0x80:
            b &= 0x7F
            if 0x12 <= b <= 0x1B:
                out.append(chr(ord("0") + b - 0x12))
            elif b >= 0x20:
                out.append(chr(b))
        else:
            out.append(c)
    return "".join(out).upper()


def as_quakestat(rows):
    return sorted([quakestat_text(t) for t in r] for r in rows)


def loosely(rows):
    """Rules as gamedig keeps them: names and truth values in small letters, each once."""
    return sorted(set((r[0].lower(), r[1].lower() if r[1].lower() in ("true", "false") else r[1]) for r in rows))


def compare(a_path, b_path, only_a=()):
    """only_a: rule names not compared (a reader that reads them from another request
    than the one the panel sends)."""
    with open(a_path) as f:
        a = json.load(f)
    with open(b_path) as f:
        b = json.load(f)
    loose = "--loose" in only_a
    a["rules"] = [r for r in a["rules"] if r[0] not in only_a]
    b["rules"] = [r for r in b["rules"] if r[0] not in only_a]
    if "--quakestat" in only_a:
        # quakestat reads no text beyond ASCII: the panel's texts as it prints them.
        a["hostName"], b["hostName"] = quakestat_text(a["hostName"]), quakestat_text(b["hostName"])
        for key in ("rules", "players"):
            a[key], b[key] = as_quakestat(a[key]), as_quakestat(b[key])
    if loose:
        a["rules"], b["rules"] = loosely(a["rules"]), loosely(b["rules"])
    ok = True
    for key in ("hostName", "rules", "players"):
        if a[key] != b[key]:
            ok = False
            if key == "hostName":
                print("  host names differ: %r, %r" % (a[key], b[key]))
            else:
                sa, sb = set(map(tuple, a[key])), set(map(tuple, b[key]))
                print("  %s differ:\n    only in %s: %s\n    only in %s: %s" % (key, a_path, sorted(sa - sb), b_path, sorted(sb - sa)))
    return ok


def main(argv):
    if argv[1] == "compare":
        return 0 if compare(argv[2], argv[3], argv[4:]) else 1
    reader = {"panel": panel, "quakestat": quakestat, "gamedig": gamedig}[argv[1]]
    json.dump(reader(argv[2], argv[3]), sys.stdout)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
