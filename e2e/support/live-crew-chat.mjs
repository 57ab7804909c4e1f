// The crews' side of messages and GPX shares for the simulator: a crew device reads its message
// inbox, answers every incoming message in the same thread ("Принято: " + the text), and keeps the
// group and own-device shares it receives (data fetched, then acknowledged). It can also send a
// GPX share to a group.
import http from 'node:http';
import { httpRequest } from './live-simulator.mjs';

export function crewClient({ live, email, key, crewId }) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 2 });
  const headers = { 'Content-Type': 'application/json', 'X-Sync-Email': email, 'X-Sync-Key': key };
  const call = async (method, path, body) => {
    const res = await httpRequest(`${live}${path}`, { method, headers, agent, body: body === undefined ? undefined : JSON.stringify(body) });
    let parsed = null;
    try {
      parsed = JSON.parse(res.text);
    } catch {}
    return { status: res.status, text: res.text, body: parsed };
  };
  const id = encodeURIComponent(crewId);
  return {
    call,
    inbox: (after = 0) => call('GET', `/api/live2/messages/inbox?deviceId=${id}&after=${after}`),
    sendGroup: (groupId, text) => call('POST', '/api/live2/messages/group', { senderDeviceId: crewId, groupId, text }),
    sendDirect: (target, text) => call('POST', '/api/live2/messages/direct', { senderDeviceId: crewId, targetUniqueId: target, text }),
    groupShares: () => call('GET', `/api/live2/group-share/inbox?deviceId=${id}`),
    shareData: (shareId) => call('GET', `/api/live2/group-share/${encodeURIComponent(shareId)}/data`),
    ackShare: (shareId) => call('DELETE', `/api/live2/group-share/${encodeURIComponent(shareId)}/ack?deviceId=${id}`),
    shareToGroup: (groupId, name, data) => call('POST', '/api/live2/group-share', { senderDeviceId: crewId, groupId, type: 'gpx', name, data }),
    close: () => agent.destroy(),
  };
}

/** Answers and collects until `stop()`; `received` holds {shareId, name, data} of every share taken. */
export function startCrewChat({ live, email, key, crewId, intervalMs = 300, replyPrefix = 'Принято: ' }) {
  const client = crewClient({ live, email, key, crewId });
  const received = [];
  const answered = [];
  let cursor = 0;
  let running = true;
  let timer;
  let wake = () => {};
  async function round() {
    const page = await client.inbox(cursor);
    if (page.status === 200 && page.body) {
      for (const m of page.body.messages ?? []) {
        if (m.direction !== 'incoming' || String(m.text).startsWith(replyPrefix)) continue;
        const reply = replyPrefix + m.text;
        const sent = m.scope === 'group' ? await client.sendGroup(m.groupId, reply) : await client.sendDirect(m.senderUniqueId, reply);
        if (sent.status === 200) answered.push({ scope: m.scope, text: reply });
      }
      cursor = page.body.cursor ?? cursor;
    }
    const shares = await client.groupShares();
    for (const s of shares.body?.shares ?? []) {
      const data = await client.shareData(s.shareId);
      if (data.status !== 200) continue;
      received.push({ shareId: s.shareId, name: s.name, data: data.text });
      await client.ackShare(s.shareId);
    }
  }
  const done = (async () => {
    while (running) {
      try {
        await round();
      } catch {}
      await new Promise((r) => {
        wake = r;
        timer = setTimeout(r, intervalMs);
      });
    }
  })();
  return {
    received,
    answered,
    client,
    async stop() {
      running = false;
      clearTimeout(timer);
      wake();
      await done;
      client.close();
    },
  };
}
