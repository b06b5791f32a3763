#!/usr/bin/env python3
# Loopback servers for a whole-app run of online listening: the video site's watch pages (the
# audio file itself, for the extractor's downloads), the audio stream over TLS with a self-signed
# certificate, and an LRCLIB stand-in that answers synced lyrics. Writes "ports <site> <stream>
# <lrclib>" to the file named by its first argument once all listen.
import http.server, json, os, ssl, subprocess, sys, threading

audio = open(sys.argv[2], "rb").read()
folder = os.path.dirname(os.path.abspath(sys.argv[1]))
LRC = "[00:00.00] First line of the fixture\n[00:02.00] Second line sung\n[00:04.00] Third line here\n[00:06.00] Fourth and last line\n"

class Audio(http.server.BaseHTTPRequestHandler):
    """The audio file, with byte ranges (the player seeks to the file's index)."""
    def log_message(self, *a): pass
    def head(self):
        start, end = 0, len(audio) - 1
        ranged = self.headers.get("Range", "").startswith("bytes=")
        if ranged:
            a, _, b = self.headers["Range"][6:].partition("-")
            start = int(a) if a else max(0, len(audio) - int(b))
            end = int(b) if a and b else len(audio) - 1
            end = min(end, len(audio) - 1)
        self.send_response(206 if ranged else 200)
        self.send_header("Content-Type", "audio/mp4")
        self.send_header("Accept-Ranges", "bytes")
        if ranged:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(audio)))
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        return start, end
    def do_HEAD(self): self.head()
    def do_GET(self):
        if self.path.startswith("/watch"):
            # A watch page: the audio in an <audio> element, as the extractor's generic reader finds it.
            page = b'<html><head><title>Fixture Song</title></head><body><audio controls src="/media/song.m4a"></audio></body></html>'
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        start, end = self.head()
        try:
            self.wfile.write(audio[start:end + 1])
        except (BrokenPipeError, ConnectionResetError):
            pass

class Lrclib(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        # One record per length from 5 s to 600 s, so that any track finds one within 4 s.
        records = [{"id": d, "trackName": "Fixture Song", "artistName": "Fixture Artist", "albumName": "Fixture",
                    "duration": d, "instrumental": False, "plainLyrics": "First line", "syncedLyrics": LRC}
                   for d in range(5, 601, 5)]
        body = json.dumps(records).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

def serve(handler, tls=False):
    s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if tls:
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        s.socket = ctx.wrap_socket(s.socket, server_side=True)
    threading.Thread(target=s.serve_forever, daemon=True).start()
    return s.server_address[1]

site, stream, lrclib = serve(Audio), serve(Audio, True), serve(Lrclib)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write("ports %d %d %d\n" % (site, stream, lrclib))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
threading.Event().wait()
