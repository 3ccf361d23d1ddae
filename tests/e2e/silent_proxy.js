'use strict';
// A loopback TCP proxy that can make the link silent the way a dead network does: it stops
// forwarding without closing either side. Connections that saw the silence stay dead for good
// (what they send is read and dropped, no close is passed on), as do connections opened during
// it, whose handshake goes nowhere; once forwarding starts again, new connections get through.

const net = require('node:net');

class SilentProxy {
  /** Listens on host:port and forwards each connection to target {host, port}. */
  static async start({host, port}, target) {
    const proxy = new SilentProxy(target);
    await new Promise((resolve, reject) => {
      proxy.server.once('error', reject);
      proxy.server.listen(port, host, resolve);
    });
    return proxy;
  }

  constructor(target) {
    this.target = target;
    this.silent = false;
    this.pairs = new Set();
    this.sockets = new Set();
    this.server = net.createServer((client) => this.accept(client));
  }

  track(socket) {
    this.sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => this.sockets.delete(socket));
    return socket;
  }

  accept(client) {
    this.track(client);
    if (this.silent) {
      client.on('data', () => {});
      return;
    }
    const upstream = this.track(net.connect(this.target.port, this.target.host));
    const pair = {dead: false};
    this.pairs.add(pair);
    const forward = (from, to) => from.on('data', (chunk) => {
      if (!pair.dead) to.write(chunk);
    });
    forward(client, upstream);
    forward(upstream, client);
    const end = () => {
      if (pair.dead) return;
      this.pairs.delete(pair);
      client.destroy();
      upstream.destroy();
    };
    for (const socket of [client, upstream]) socket.on('close', end);
  }

  /** From now on nothing is forwarded, on the connections open now or opened later. */
  silence() {
    this.silent = true;
    for (const pair of this.pairs) pair.dead = true;
    this.pairs.clear();
  }

  /** New connections are forwarded again; those that saw the silence stay dead. */
  restore() {
    this.silent = false;
  }

  async close() {
    for (const socket of this.sockets) socket.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

module.exports = {SilentProxy};
