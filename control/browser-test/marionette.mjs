// A client of Firefox's Marionette protocol: over TCP, frames "<byte length>:<JSON>"; the
// server greets first, then every command [0, id, name, params] gets one answer
// [1, id, error, result].
import { connect } from "node:net";

export class Marionette {
  #socket;
  #received = Buffer.alloc(0);
  #greeted;
  #waiting = new Map();
  #nextId = 1;

  // Resolves once the server has greeted.
  static async connect(port) {
    const client = new Marionette(connect(port, "127.0.0.1"));
    await client.#greeted.promise;
    return client;
  }

  constructor(socket) {
    this.#socket = socket;
    this.#greeted = deferred();
    socket.on("data", (bytes) => this.#take(bytes));
    socket.on("error", (error) => this.#fail(error));
    socket.on("close", () => this.#fail(new Error("Marionette closed the connection")));
  }

  // The command's result; rejected with the server's error message.
  command(name, params = {}) {
    const id = this.#nextId++;
    const frame = JSON.stringify([0, id, name, params]);
    return new Promise((resolve, reject) => {
      this.#waiting.set(id, { resolve, reject });
      this.#socket.write(`${Buffer.byteLength(frame)}:${frame}`);
    });
  }

  close() {
    this.#socket.destroy();
  }

  #take(bytes) {
    this.#received = Buffer.concat([this.#received, bytes]);
    for (;;) {
      const colon = this.#received.indexOf(":");
      if (colon < 0) return;
      const length = Number(this.#received.subarray(0, colon).toString());
      const end = colon + 1 + length;
      if (!Number.isInteger(length) || this.#received.length < end) return;
      const message = JSON.parse(this.#received.subarray(colon + 1, end).toString());
      this.#received = this.#received.subarray(end);
      this.#dispatch(message);
    }
  }

  #dispatch(message) {
    if (!Array.isArray(message)) {
      this.#greeted.resolve();
      return;
    }
    const [, id, error, result] = message;
    const call = this.#waiting.get(id);
    if (!call) return;
    this.#waiting.delete(id);
    if (error) call.reject(new Error(`${error.error}: ${error.message}`));
    else call.resolve(result);
  }

  #fail(error) {
    this.#greeted.reject(error);
    for (const call of this.#waiting.values()) call.reject(error);
    this.#waiting.clear();
  }
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}
