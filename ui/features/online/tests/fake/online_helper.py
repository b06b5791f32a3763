#!/usr/bin/env python3
# A stand-in for the online helper: answers the JSON-lines requests of the client by the query or
# video id it is given. Its start arguments and each request id go to the log file named by
# KV_FAKE_HELPER_LOG.
import json, os, sys

log = open(os.environ["KV_FAKE_HELPER_LOG"], "a", buffering=1)
log.write("start %d %s\n" % (os.getpid(), json.dumps(sys.argv[1:])))
out = sys.stdout.buffer
held = []

def send(obj):
    out.write(json.dumps(obj).encode() + b"\n")
    out.flush()

for raw in sys.stdin.buffer:
    req = json.loads(raw)
    rid = req["id"]
    log.write("id %d\n" % rid)
    op = req["op"]
    key = req.get("query") if op == "search" else req.get("videoId")
    if key == "hits":
        # Lines the client must drop before the real answer.
        out.write(b'{"id": %d, "ok": true, "tracks": [], "bad": "\xff\xfe"}\n' % rid)
        out.write(b"not json\r\n[1, 2]\n")
        out.write(json.dumps({"id": rid + 1000, "ok": True}).encode() + b"\r")
        out.write(b'{"id": %d, "ok": true, "tracks": [' % rid + b'"' + b"x" * (9 * 1024 * 1024) + b'"]}\n')
        send({"id": rid, "ok": True, "tracks": [
            {"videoId": "aaaaaaaaaaa", "title": "First", "channel": "Chan", "durationSecs": 61.5,
             "thumbnail": "https://img.example/a.jpg"},
            {"videoId": "bbbbbbbbbbb", "title": "No length"},
            {"videoId": 7, "title": "Number id", "durationSecs": 3},
            "not an object",
            {"videoId": "ccccccccccc", "title": "Second", "durationSecs": 200}]})
    elif key == "text-true":
        send({"id": rid, "ok": "true", "tracks": []})
    elif key == "bare-failure":
        send({"id": rid, "ok": False})
    elif key == "blocked":
        send({"id": rid, "ok": False, "code": "blocked", "detail": {"retry": 5}})
    elif key == "canceled":
        send({"id": rid, "ok": False, "code": "canceled", "detail": "stopped"})
    elif key == "unknown-code":
        send({"id": rid, "ok": False, "code": "weird", "detail": "odd"})
    elif key == "late":
        held.append(rid)  # answered with the next request
    elif key == "die":
        held.append(rid)
        if len(held) == 2:
            sys.exit(0)
    elif key == "good-stream":
        for h in held:
            send({"id": h, "ok": True, "tracks": []})
        held = []
        send({"id": rid, "ok": True, "url": "https://media.example/s?x=1", "mime": "audio/webm"})
    elif key == "plain-http":
        send({"id": rid, "ok": True, "url": "http://media.example/s"})
    else:
        send({"id": rid, "ok": True, "tracks": []})
