'use strict';
// Accounts, login tokens and the request signature of the service API.

const crypto = require('node:crypto');
const fs = require('node:fs');

const FIRST_USER_ID = 1001;
// How far a signed request's timestamp may lie from the simulator's clock, in seconds.
const TIMESTAMP_WINDOW = 300;

function md5(text) {
  return crypto.createHash('md5').update(String(text), 'utf8').digest('hex');
}

/** The "accesstoken" a client with this secret computes for a timestamp. */
function accessToken(secret, timestamp) {
  return md5(secret + md5(timestamp) + 'socket_client');
}

/**
 * Why the signed headers of a request are not acceptable, or null when they are.
 * headers: Node's lower-cased header object.
 */
function signatureProblem(headers, secret, nowSeconds) {
  const timestamp = headers.timestamp;
  if (!timestamp || !/^[0-9]+$/.test(timestamp)) return 'missing or malformed timestamp';
  if (Math.abs(Number(timestamp) - nowSeconds) > TIMESTAMP_WINDOW) return 'timestamp out of range';
  if (headers.uuid !== 'socket_client') return 'unknown uuid';
  if (headers.version !== '1000000') return 'unknown version';
  if (headers.accesstoken !== accessToken(secret, timestamp)) return 'bad accesstoken';
  return null;
}

/**
 * The accounts the service API knows: account name → password digest and user id, and the tokens
 * handed out by logins (every token stays valid while the simulator runs).
 */
class Accounts {
  constructor({open = false} = {}) {
    this.open = open;
    this.byName = new Map();
    this.byToken = new Map();
    this.nextId = FIRST_USER_ID;
  }

  /** Loads a JSON file of account → plain password; user ids follow the file's order. */
  static fromFile(path, options) {
    const accounts = new Accounts(options);
    if (path) {
      const entries = JSON.parse(fs.readFileSync(path, 'utf8'));
      for (const [name, password] of Object.entries(entries)) accounts.add(name, password);
    }
    return accounts;
  }

  add(name, password) {
    return this.addWithDigest(name, md5(password));
  }

  addWithDigest(name, digest) {
    const account = {name, digest, userId: this.nextId};
    this.nextId += 1;
    this.byName.set(name, account);
    return account;
  }

  /**
   * Checks an account and its password digest. Returns {account, token} or {problem}. With
   * `open`, an unknown account is created with the digest it presents.
   */
  login(name, digest) {
    if (typeof name !== 'string' || name === '' || typeof digest !== 'string') {
      return {problem: 'account and password are required'};
    }
    let account = this.byName.get(name);
    if (!account && this.open) account = this.addWithDigest(name, digest.toLowerCase());
    if (!account || account.digest !== digest.toLowerCase()) {
      return {problem: 'wrong account or password'};
    }
    const token = crypto.randomBytes(16).toString('hex');
    this.byToken.set(token, account);
    return {account, token};
  }

  byTokenValue(token) {
    return this.byToken.get(token) || null;
  }

  byUserId(userId) {
    for (const account of this.byName.values()) {
      if (account.userId === Number(userId)) return account;
    }
    return null;
  }

  /** An account named by its user id (number or digits) or by its name. */
  find(who) {
    return this.byUserId(who) || this.byName.get(String(who)) || null;
  }
}

module.exports = {Accounts, accessToken, signatureProblem, md5};
