'use strict';
// The players known to the real-time server: their connection, their room and the events
// exchanged with them, kept for the admin interface.

const LOBBY = '0';
// Events kept per player; older ones are dropped so a long run stays small.
const MAX_EVENTS = 5000;
// Events of connections that never logged in are kept under this id.
const ANONYMOUS = 0;

class Players {
  /** `forms` rewrites each event's payload as it goes out (see forms.js). */
  constructor(forms = (kind, payload) => payload) {
    this.byId = new Map();
    this.forms = forms;
  }

  get(userId) {
    return this.byId.get(Number(userId)) || null;
  }

  entry(userId, name) {
    let player = this.byId.get(userId);
    if (!player) {
      player = {userId, name, socket: null, room: LOBBY, events: [], refused: {}};
      this.byId.set(userId, player);
    }
    return player;
  }

  /** Binds a logged-in account to a connection; a newer connection replaces an older one. */
  attach(account, socket) {
    const player = this.entry(account.userId, account.name);
    player.socket = socket;
    socket.data.userId = account.userId;
    return player;
  }

  /** The player whose current connection this is, or null. */
  ofSocket(socket) {
    const player = this.get(socket.data.userId);
    return player && player.socket === socket ? player : null;
  }

  /** Forgets a closed connection; returns its player when it was the player's current one. */
  detach(socket) {
    const player = this.ofSocket(socket);
    if (player) player.socket = null;
    return player;
  }

  isConnected(userId) {
    const player = this.get(userId);
    return Boolean(player && player.socket && player.socket.connected);
  }

  record(userId, direction, event, payload, problem) {
    const player = this.entry(userId, userId === ANONYMOUS ? '(not logged in)' : String(userId));
    const entry = {time: new Date().toISOString(), direction, event, payload};
    if (problem) {
      entry.problem = problem;
      // Counted apart from the events, which a long run drops.
      player.refused[event] = (player.refused[event] || 0) + 1;
    }
    player.events.push(entry);
    if (player.events.length > MAX_EVENTS) player.events.shift();
  }

  /** Sends an event to a player's current connection; false when the player is not connected. */
  emit(userId, event, payload) {
    const player = this.get(userId);
    if (!player || !player.socket || !player.socket.connected) return false;
    const sent = this.forms(event, payload);
    player.socket.emit(event, sent);
    this.record(player.userId, 'sent', event, sent);
    return true;
  }

  summary() {
    return [...this.byId.values()].map((p) => ({
      user_id: p.userId, name: p.name, connected: this.isConnected(p.userId), room: p.room,
      events: p.events.length, refused: {...p.refused},
    }));
  }
}

module.exports = {Players, LOBBY, ANONYMOUS};
