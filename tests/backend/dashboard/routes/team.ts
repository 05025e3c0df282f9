// The team's endpoints: one agent's actions (online, offline, pause, resume, rename, release,
// remove), the release of a whole team and an agent's workspace (merge, remove). Every body
// starts with "session_id" (text) and "slot_id" (a whole number) except release-all, which
// takes "approved_only" and, when given, "slot_ids": exactly the agents to release. Once no agent
// is left approved, release-all ends the session's wait for the person ("awaitingHuman").

import type { Json, JsonObject, RouteContext, RouteSet, SessionEntry } from "./context";

export function teamRoutes(ctx: RouteContext): RouteSet {
  const { ok, fail, isObject } = ctx;

  function slotsOf(entry: SessionEntry): JsonObject[] {
    return (Array.isArray(entry.slots) ? entry.slots : []).filter(isObject) as JsonObject[];
  }

  // The session and the slot a body names, or the failure answer.
  function target(body: Json): { entry: SessionEntry; slot: JsonObject } | Response {
    if (!isObject(body)) return fail(400, "a JSON object body is required");
    const entry = ctx.findSession(body.session_id);
    if (!entry) return fail(404, `unknown session ${String(body.session_id)}`);
    const id = body.slot_id;
    if (typeof id !== "number" || !Number.isInteger(id)) return fail(400, "slot_id must be a whole number");
    const slot = slotsOf(entry).find((s) => s.id === id);
    if (!slot) return fail(404, `unknown slot ${id}`);
    return { entry, slot };
  }

  function changed(entry: SessionEntry): void {
    entry.session.last_active_at = Date.now();
    if (ctx.selected() === entry.session.id) ctx.pushState();
  }

  function snapshotOf(slot: JsonObject): JsonObject {
    const raw = slot.context_snapshot;
    if (isObject(raw)) return raw;
    if (typeof raw === "string") {
      try {
        const parsed = JSON.parse(raw);
        if (isObject(parsed)) return parsed;
      } catch {
        // an unreadable snapshot counts as an empty one
      }
    }
    return {};
  }

  function nameOf(slot: JsonObject): string {
    return typeof slot.display_name === "string" ? slot.display_name : `Slot ${String(slot.id)}`;
  }

  // A handler that changes one slot and answers the result of `change` (or nothing).
  function onSlot(change: (slot: JsonObject, body: JsonObject, entry: SessionEntry) => Json | Response | void) {
    return (_req: Request, _url: URL, body: Json) => {
      const t = target(body);
      if (t instanceof Response) return t;
      const result = change(t.slot, body as JsonObject, t.entry);
      if (result instanceof Response) return result;
      changed(t.entry);
      return ok(result === undefined ? null : result);
    };
  }

  return {
    post: {
      "/api/agents/bring-online": onSlot((slot) => {
        slot.status = "connected";
      }),
      "/api/agents/take-offline": onSlot((slot) => {
        slot.status = "disconnected";
      }),
      "/api/agents/control": onSlot((slot, body) => {
        if (body.action !== "pause" && body.action !== "resume") return fail(400, "action must be pause or resume");
        slot.paused = body.action === "pause";
      }),
      "/api/agents/rename": onSlot((slot, body) => {
        const name = typeof body.display_name === "string" ? body.display_name.trim() : "";
        if (!name) return fail(400, "display_name is required");
        slot.display_name = name;
        return { message: `Renamed to ${name}` };
      }),
      "/api/agents/release": onSlot((slot) => {
        slot.task_state = "released";
      }),
      "/api/agents/remove": onSlot((slot, _body, entry) => {
        if (slot.task_state === "released") {
          entry.slots = slotsOf(entry).filter((s) => s !== slot);
          return { message: `${nameOf(slot)} deleted` };
        }
        slot.task_state = "released";
        slot.status = "disconnected";
      }),
      "/api/agents/release-all": (_req, _url, body) => {
        if (!isObject(body)) return fail(400, "a JSON object body is required");
        const entry = ctx.findSession(body.session_id);
        if (!entry) return fail(404, `unknown session ${String(body.session_id)}`);
        const slots = slotsOf(entry);
        let chosen: JsonObject[];
        if (body.slot_ids !== undefined) {
          if (!Array.isArray(body.slot_ids) || body.slot_ids.some((v) => typeof v !== "number" || !Number.isInteger(v))) {
            return fail(400, "slot_ids must be a list of whole numbers");
          }
          const ids = body.slot_ids as number[];
          const missing = ids.filter((id) => !slots.some((s) => s.id === id));
          if (missing.length) return fail(404, `unknown slot ${missing.join(", ")}`);
          // Exactly the agents named; one released meanwhile stays as it is.
          chosen = slots.filter((s) => ids.includes(s.id as number) && s.task_state !== "released");
        } else {
          const approvedOnly = body.approved_only === true;
          chosen = slots.filter((s) => {
            const state = typeof s.task_state === "string" ? s.task_state : "idle";
            return approvedOnly ? state === "approved" : state !== "released" && state !== "idle";
          });
        }
        for (const s of chosen) s.task_state = "released";
        // The team waited for the person while every agent was approved; released, it waits no more.
        if (entry.awaitingHuman === true && !slots.some((s) => s.task_state === "approved")) entry.awaitingHuman = false;
        changed(entry);
        return ok({ released: chosen.map((s) => s.id as number), message: `Released ${chosen.length} agent(s)` });
      },
      "/api/workspace/merge": onSlot((slot) => {
        const workspace = snapshotOf(slot).workspace;
        if (!isObject(workspace)) return fail(409, `${nameOf(slot)} has no workspace of its own`);
        return { merged: true, branch: workspace.branch ?? null };
      }),
      "/api/workspace/remove": onSlot((slot) => {
        const snapshot = snapshotOf(slot);
        if (!isObject(snapshot.workspace)) return fail(409, `${nameOf(slot)} has no workspace of its own`);
        delete snapshot.workspace;
        slot.context_snapshot = snapshot;
      }),
    },
  };
}
