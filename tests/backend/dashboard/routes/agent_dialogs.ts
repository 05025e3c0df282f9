// The agent dialogs' endpoints: add one agent to a session, change an agent's settings or role,
// and send several agents back to work. Each checks its body as the backend would and changes
// the model, so that the next push shows the change.
//   POST /api/agents/add             {session_id, agent_type, name, role, role_description, initial_task,
//                                     file_ownership[], model, approval_mode, effort?, provider?, cli?, isolated?}
//                                    adds a slot; answers {slot_id, message}
//   POST /api/agents/settings        {session_id, slot_id, model, approval_mode, token_limit (number|null), effort?}
//                                    answers null (no message)
//   POST /api/agents/role            {session_id, slot_id, role, role_description}; answers {message}
//   POST /api/agents/batch-sendback  {session_id, assignments:[{slot_id, role?, feedback}]} (at least one);
//                                    answers {sent, message}

import type { Json, JsonObject, RouteContext, RouteSet, SessionEntry } from "./context";

const agentTypes = ["claude", "codex", "gemini", "custom", "api"];
const approvalModes = ["bypass", "auto", "accept_edits", "ask"];

export function agentDialogRoutes(ctx: RouteContext): RouteSet {
  const { ok, fail, isObject } = ctx;

  function slotsOf(entry: SessionEntry): JsonObject[] {
    return (Array.isArray(entry.slots) ? entry.slots : []).filter(isObject) as JsonObject[];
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

  function changed(entry: SessionEntry): void {
    entry.session.last_active_at = Date.now();
    if (ctx.selected() === entry.session.id) ctx.pushState();
  }

  function sessionOf(body: Json): SessionEntry | Response {
    if (!isObject(body)) return fail(400, "a JSON object body is required");
    const entry = ctx.findSession(body.session_id);
    return entry ?? fail(404, `unknown session ${String(body.session_id)}`);
  }

  function slotIn(entry: SessionEntry, id: Json): JsonObject | Response {
    if (typeof id !== "number" || !Number.isInteger(id)) return fail(400, "slot_id must be a whole number");
    return slotsOf(entry).find((s) => s.id === id) ?? fail(404, `unknown slot ${id}`);
  }

  const text = (v: Json | undefined): v is string => typeof v === "string";

  return {
    post: {
      "/api/agents/add": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        if (!text(b.agent_type) || !agentTypes.includes(b.agent_type)) return fail(400, "unknown agent_type");
        for (const key of ["name", "role", "initial_task"]) {
          const v = b[key];
          if (!text(v) || !v.trim()) return fail(400, `${key} is required`);
        }
        if (!text(b.role_description) || !text(b.model)) return fail(400, "role_description and model must be texts");
        if (!Array.isArray(b.file_ownership) || b.file_ownership.some((p) => !text(p) || !p.trim())) {
          return fail(400, "file_ownership must be a list of patterns");
        }
        if (!text(b.approval_mode) || !approvalModes.includes(b.approval_mode)) return fail(400, "unknown approval_mode");
        if (b.effort !== undefined && (!text(b.effort) || !b.effort)) return fail(400, "effort must be a level");
        if (b.agent_type === "api" && (!text(b.provider) || !b.provider)) return fail(400, "provider is required");
        if (b.agent_type === "custom" && (!text(b.cli) || !b.cli)) return fail(400, "cli is required");
        if (b.isolated !== undefined && b.isolated !== true) return fail(400, "isolated is sent only as true");
        const slots = slotsOf(entry);
        if (slots.some((s) => s.display_name === b.name)) return fail(409, `an agent named ${b.name} already exists`);
        const id = slots.reduce((max, s) => (typeof s.id === "number" && s.id > max ? s.id : max), 0) + 1;
        const snapshot: JsonObject = { model: b.model, approval_mode: b.approval_mode };
        if (text(b.effort)) snapshot.effort = b.effort;
        if (text(b.provider)) snapshot.provider_id = b.provider;
        if (text(b.cli)) snapshot.cli_id = b.cli;
        entry.slots = [...slots, {
          id, display_name: b.name as string, role: b.role as string, role_description: b.role_description,
          agent_type: b.agent_type, status: "connecting", task_state: "working", context_snapshot: snapshot,
        }];
        changed(entry);
        return ok({ slot_id: id, message: `Launching ${b.name as string}…` });
      },
      "/api/agents/settings": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const slot = slotIn(entry, b.slot_id);
        if (slot instanceof Response) return slot;
        if (!text(b.model)) return fail(400, "model must be a text");
        if (!text(b.approval_mode) || !approvalModes.includes(b.approval_mode)) return fail(400, "unknown approval_mode");
        const limit = b.token_limit;
        if (limit !== null && (typeof limit !== "number" || !Number.isFinite(limit) || limit < 0)) {
          return fail(400, "token_limit must be a non-negative number or null");
        }
        if (b.effort !== undefined && !text(b.effort)) return fail(400, "effort must be a text");
        const snapshot = snapshotOf(slot);
        snapshot.model = b.model;
        snapshot.approval_mode = b.approval_mode;
        if (limit === null) delete snapshot.token_limit;
        else snapshot.token_limit = limit;
        if (text(b.effort)) snapshot.effort = b.effort;
        slot.context_snapshot = snapshot;
        changed(entry);
        return ok(null);
      },
      "/api/agents/role": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const slot = slotIn(entry, b.slot_id);
        if (slot instanceof Response) return slot;
        if (!text(b.role) || !text(b.role_description)) return fail(400, "role and role_description must be texts");
        slot.role = b.role;
        slot.role_description = b.role_description;
        changed(entry);
        return ok({ message: b.role ? `${nameOf(slot)} is now ${b.role}` : `${nameOf(slot)} has no role` });
      },
      "/api/agents/batch-sendback": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const list = (body as JsonObject).assignments;
        if (!Array.isArray(list) || list.length === 0) return fail(400, "assignments must name at least one agent");
        const chosen: { slot: JsonObject; role?: string; feedback: string }[] = [];
        for (const a of list) {
          if (!isObject(a)) return fail(400, "every assignment must be an object");
          const slot = slotIn(entry, a.slot_id);
          if (slot instanceof Response) return slot;
          if (slot.task_state === "released") return fail(409, `${nameOf(slot)} is released`);
          if (!text(a.feedback) || !a.feedback.trim()) return fail(400, `feedback for ${nameOf(slot)} is required`);
          if (a.role !== undefined && (!text(a.role) || !a.role)) return fail(400, "role must be a non-empty text when sent");
          chosen.push({ slot, role: text(a.role) ? a.role : undefined, feedback: a.feedback });
        }
        for (const c of chosen) {
          c.slot.task_state = "addressing_feedback";
          if (c.role) c.slot.role = c.role;
        }
        changed(entry);
        return ok({ sent: chosen.map((c) => c.slot.id as number), message: `Sent back ${chosen.length} agent(s)` });
      },
    },
  };
}
