#!/usr/bin/env python3
"""Runs a test program against https servers on this machine, for a Windows build under Wine.

Makes a throw-away certificate authority and three server certificates with the openssl command,
serves each on 127.0.0.1 at a free port (answering every GET with "credit 42"), and runs the
program with ZIBSMS_TLS_PEERS naming the authority's file and the ports:
"authority=Z:\\...\\authority.pem;trusted=PORT;self-signed=PORT;wrong-host=PORT;
revocation-offline=PORT".

Usage: tls_peers.py PROGRAM [ARGUMENT...]
"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading

NEW_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
LOOPBACK_NAMES = "IP:127.0.0.1,DNS:localhost"


def openssl(folder, *arguments):
    with open(os.path.join(folder, "openssl.log"), "ab") as log:
        subprocess.run(["openssl", *arguments], check=True, stdout=log, stderr=log)


def make_certificates(folder):
    """The authority's certificate file, and a (certificate, key) pair per server."""
    authority = os.path.join(folder, "authority.pem")
    authority_key = os.path.join(folder, "authority.key")
    openssl(folder, "req", "-x509", *NEW_KEY, "-days", "2", "-subj", "/CN=zibsms test authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", authority_key, "-out", authority)
    pairs = {}
    # The last one's revocation list lies at a port where nothing answers.
    signed = [("trusted", LOOPBACK_NAMES, ""), ("wrong-host", "DNS:gateway.invalid", ""),
              ("revocation-offline", LOOPBACK_NAMES,
               "crlDistributionPoints=URI:http://127.0.0.1:9/authority.crl\n")]
    for serial, (name, names, more) in enumerate(signed, start=2):
        certificate, key = (os.path.join(folder, name + suffix) for suffix in (".pem", ".key"))
        request, extensions = (os.path.join(folder, name + suffix) for suffix in (".csr", ".ext"))
        with open(extensions, "w", encoding="ascii") as file:
            file.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                       f"subjectAltName={names}\n{more}")
        openssl(folder, "req", "-new", *NEW_KEY, "-subj", "/CN=" + name, "-keyout", key,
                "-out", request)
        openssl(folder, "x509", "-req", "-days", "2", "-set_serial", str(serial), "-in", request,
                "-CA", authority, "-CAkey", authority_key, "-extfile", extensions,
                "-out", certificate)
        pairs[name] = (certificate, key)
    certificate, key = (os.path.join(folder, "self-signed" + suffix) for suffix in (".pem", ".key"))
    openssl(folder, "req", "-x509", *NEW_KEY, "-days", "2", "-subj", "/CN=self-signed",
            "-addext", "subjectAltName=" + LOOPBACK_NAMES, "-keyout", key, "-out", certificate)
    pairs["self-signed"] = (certificate, key)
    return authority, pairs


class CreditHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the name http.server calls)
        body = b"credit 42"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):  # noqa: A002 (the base class's name)
        pass


def serve(certificate, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), CreditHandler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="zibsms-tls-") as folder:
        authority, pairs = make_certificates(folder)
        servers = {name: serve(*pair) for name, pair in pairs.items()}
        # Wine sees the Linux file system as drive Z:.
        peers = ["authority=Z:" + authority.replace("/", "\\")]
        peers += [f"{name}={server.server_address[1]}" for name, server in servers.items()]
        environment = dict(os.environ, ZIBSMS_TLS_PEERS=";".join(peers))
        status = subprocess.run(sys.argv[1:], env=environment, check=False).returncode
        for server in servers.values():
            server.shutdown()
    sys.exit(status)


if __name__ == "__main__":
    main()
