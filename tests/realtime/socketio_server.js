// A real Socket.IO 4 server (Engine.IO revision 3 allowed) for the real-time client tests.
// Optional arguments: the "pingInterval" and "pingTimeout" of its open packet, in milliseconds
// (25000 and 20000 when not given).
//
// Listens on a free loopback port and prints "port <N>" on standard output. Besides Socket.IO at
// /socket.io/, the same port serves a small control interface for the test:
//   GET  /log          every connection, raw frame received and close, in order, as a JSON
//                      array of {"conn": n, "sid": id}, {"conn": n, "frame": text, "at": ms}
//                      (binary frames as "<binary>", text frames longer than 1000 characters as
//                      "<N chars>"; "at" is when the frame arrived, in milliseconds of the
//                      server's monotonic clock) and {"conn": n, "closed": reason}; connections
//                      are numbered from 1
//   POST /send         sends the request body as one raw text frame on the newest connection
//   POST /send-binary  sends the request body as one binary frame on the newest connection
//   POST /drop         ends the newest connection's TCP connection at once
//   POST /stall        stops reading the newest connection's TCP connection (its peer's writes
//                      block once the socket buffers are full)
//   POST /resume       reads it again
// Every control request answers 200 "ok", or 409 when no connection is open.
"use strict";

const http = require("http");
const { Server } = require("socket.io");

const log = [];
const connections = [];

function newestSocket() {
  const newest = connections[connections.length - 1];
  return newest && newest.open ? newest.ws : null;
}

function describe(text) {
  return text.length > 1000 ? `<${text.length} chars>` : text;
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => resolve(Buffer.concat(chunks)));
  });
}

const controls = {
  "POST /send": (ws, body) => ws.send(body.toString("utf8")),
  "POST /send-binary": (ws, body) => ws.send(body, { binary: true }),
  "POST /drop": (ws) => ws.terminate(),
  "POST /stall": (ws) => ws._socket.pause(),
  "POST /resume": (ws) => ws._socket.resume(),
};

async function control(req, res) {
  if (req.url.startsWith("/socket.io/")) return;
  if (req.method === "GET" && req.url === "/log") {
    res.writeHead(200, { "content-type": "application/json" });
    res.end(JSON.stringify(log));
    return;
  }
  const action = controls[`${req.method} ${req.url}`];
  if (!action) {
    res.writeHead(404).end("not found");
    return;
  }
  const body = await readBody(req);
  const ws = newestSocket();
  if (!ws) {
    res.writeHead(409).end("no connection");
    return;
  }
  action(ws, body);
  res.writeHead(200).end("ok");
}

const httpServer = http.createServer(control);
const io = new Server(httpServer, {
  allowEIO3: true,
  transports: ["websocket"],
  pingInterval: Number(process.argv[2] || 25000),
  pingTimeout: Number(process.argv[3] || 20000),
  maxHttpBufferSize: 1e8,
});

io.engine.on("connection", (engineSocket) => {
  const ws = engineSocket.transport.socket;
  const record = { ws, open: true };
  connections.push(record);
  const conn = connections.length;
  log.push({ conn, sid: engineSocket.id });
  ws.on("message", (data, isBinary) => {
    const at = Number(process.hrtime.bigint()) / 1e6;
    log.push({ conn, frame: isBinary ? "<binary>" : describe(data.toString("utf8")), at });
  });
  engineSocket.on("close", (reason) => {
    record.open = false;
    log.push({ conn, closed: reason });
  });
});

httpServer.listen(0, "127.0.0.1", () => {
  process.stdout.write(`port ${httpServer.address().port}\n`);
});

// The test ends the server by closing its standard input or by a signal.
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
process.on("SIGTERM", () => process.exit(0));
