// Endpoints of the project panels: the plan's tasks, the shared knowledge, file locks and
// ownership zones, session limits and guardrails, review rulings and the subscription plan
// usage. Each change edits the named session's entry and pushes the state, as the real backend does.
import type { Json, JsonObject, RouteContext, RouteSet, SessionEntry } from "./context";

const statuses = new Set(["pending", "in_progress", "blocked", "done"]);

export function panelsRoutes(ctx: RouteContext): RouteSet {
  // The session named by the body, or an error answer. A missing or null id is refused, so
  // that a client that loses track of its session cannot edit whichever one is selected.
  function sessionOf(body: Json): SessionEntry | Response {
    if (!ctx.isObject(body)) return ctx.fail(400, "body must be an object");
    const id = body.session_id;
    if (typeof id !== "string" || id === "") return ctx.fail(400, "session_id required");
    const entry = ctx.findSession(id);
    return entry ?? ctx.fail(404, `unknown session ${id}`);
  }

  function planOf(entry: SessionEntry): JsonObject {
    if (!ctx.isObject(entry.plan)) entry.plan = { plan: { title: "Plan" }, completion: 0, items: [] };
    const plan = entry.plan as JsonObject;
    if (!ctx.isObject(plan.plan)) plan.plan = { title: "Plan" };
    if (!Array.isArray(plan.items)) plan.items = [];
    return plan;
  }

  function recount(plan: JsonObject) {
    const items = plan.items as JsonObject[];
    const done = items.filter((i) => i.status === "done").length;
    plan.completion = items.length === 0 ? 0 : Math.round((done * 100) / items.length);
  }

  function findItem(plan: JsonObject, id: Json): JsonObject | undefined {
    return (plan.items as JsonObject[]).find((i) => String(i.id) === String(id));
  }

  // The plan-usage answer (GET /api/plan-usage); tests set it with POST /__control/plan-usage {usage}.
  let planUsage: Json = [];

  function listOf(entry: SessionEntry, key: string): JsonObject[] {
    if (!Array.isArray(entry[key])) entry[key] = [];
    return entry[key] as JsonObject[];
  }

  function slotOf(entry: SessionEntry, id: Json): JsonObject | undefined {
    return listOf(entry, "slots").find((s) => s.id === id);
  }

  return {
    reset: () => {
      planUsage = [];
    },
    control: {
      "POST /plan-usage": (body) => {
        planUsage = body.usage ?? [];
        return ctx.ok();
      },
    },
    get: {
      "/api/plan-usage": () => ctx.ok(planUsage),
    },
    post: {
      "/api/files/acquire": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        if (typeof b.slot_id !== "number" || !slotOf(entry, b.slot_id)) return ctx.fail(400, "unknown agent");
        const path = typeof b.file_path === "string" ? b.file_path.trim() : "";
        if (path === "") return ctx.fail(400, "file_path required");
        const minutes = b.minutes;
        if (typeof minutes !== "number" || !Number.isFinite(minutes) || minutes <= 0)
          return ctx.fail(400, "minutes must be a positive number");
        const locks = listOf(entry, "fileLocks");
        const held = locks.find((l) => l.file_path === path);
        if (held) return ctx.fail(409, `${path} is already locked`);
        const next = locks.reduce((m, l) => Math.max(m, typeof l.id === "number" ? l.id : 0), 0) + 1;
        const now = Date.now();
        locks.push({ id: next, file_path: path, held_by_slot: b.slot_id, purpose: typeof b.purpose === "string" ? b.purpose : "",
          acquired_at: now, expires_at: now + Math.round(minutes * 60_000) });
        ctx.pushState();
        return ctx.ok({ message: `Locked ${path}`, lock_id: next });
      },
      "/api/files/release": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const locks = listOf(entry, "fileLocks");
        const at = locks.findIndex((l) => l.id === (body as JsonObject).lock_id);
        if (at < 0) return ctx.fail(404, "unknown lock");
        locks.splice(at, 1);
        ctx.pushState();
        return ctx.ok();
      },
      "/api/files/ownership": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        if (typeof b.slot_id !== "number" || !slotOf(entry, b.slot_id)) return ctx.fail(400, "unknown agent");
        if (!Array.isArray(b.patterns) || b.patterns.some((p) => typeof p !== "string" || p === ""))
          return ctx.fail(400, "patterns must be a list of texts");
        const zones = listOf(entry, "fileOwnership");
        // An empty list takes the agent's zones away.
        if (b.patterns.length === 0) {
          for (let i = zones.length - 1; i >= 0; i--) if (zones[i].slot_id === b.slot_id) zones.splice(i, 1);
        }
        for (const p of b.patterns as string[]) {
          const row: JsonObject = { path_pattern: p, slot_id: b.slot_id, assigned_by: "You", assigned_at: Date.now() };
          const at = zones.findIndex((z) => z.path_pattern === p);
          if (at >= 0) zones[at] = row;
          else zones.push(row);
        }
        ctx.pushState();
        return ctx.ok();
      },
      "/api/session/limits": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const limits = (body as JsonObject).limits;
        if (!ctx.isObject(limits)) return ctx.fail(400, "limits must be an object");
        const kept: JsonObject = {};
        for (const [k, v] of Object.entries(limits)) {
          if (v === null) continue;
          if (typeof v !== "number" || !Number.isFinite(v) || v < 0) return ctx.fail(400, `bad limit ${k}`);
          kept[k] = v;
        }
        entry.limits = kept;
        ctx.pushState();
        return ctx.ok({ message: "Limits saved" });
      },
      "/api/guardrail": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const rail = listOf(entry, "guardrails").find((g) => g.id === b.guardrail_id);
        if (!rail) return ctx.fail(404, "unknown guardrail");
        if (typeof b.value !== "number" || !Number.isFinite(b.value)) return ctx.fail(400, "value must be a number");
        rail.current_value = b.value;
        rail.is_overridden = true;
        ctx.pushState();
        return ctx.ok({ label: rail.label ?? null, current_value: b.value, unit: rail.unit ?? null });
      },
      "/api/reviews/decide": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const review = listOf(entry, "reviews").find((r) => r.id === b.review_id);
        if (!review) return ctx.fail(404, "unknown review");
        if (b.ruling !== "accept" && b.ruling !== "revise" && b.ruling !== "reject") return ctx.fail(400, "unknown ruling");
        review.decision = { ruling: b.ruling, text: typeof b.text === "string" ? b.text : "" };
        review.status = "decided";
        review.updated_at = Date.now();
        ctx.pushState();
        return ctx.ok();
      },
      "/api/plan/add": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const label = typeof b.label === "string" ? b.label.trim() : "";
        if (label === "") return ctx.fail(400, "label required");
        const plan = planOf(entry);
        const items = plan.items as JsonObject[];
        const next = items.reduce((m, i) => Math.max(m, Number.parseInt(String(i.id), 10) || 0), 0) + 1;
        const slot = typeof b.slot_id === "number" ? b.slot_id : null;
        items.push({ id: next, label, status: "pending", assigned_to_slot: slot });
        recount(plan);
        ctx.pushState();
        return ctx.ok({ id: next });
      },
      "/api/plan/edit": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const plan = planOf(entry);
        const item = findItem(plan, b.item_id);
        if (!item) return ctx.fail(404, "unknown task");
        if ("label" in b) {
          if (typeof b.label !== "string" || b.label.trim() === "") return ctx.fail(400, "label required");
          item.label = b.label;
        } else if ("status" in b) {
          if (typeof b.status !== "string" || !statuses.has(b.status)) return ctx.fail(400, "unknown status");
          item.status = b.status;
        } else if ("slot_id" in b) {
          item.assigned_to_slot = typeof b.slot_id === "number" ? b.slot_id : null;
        } else {
          return ctx.fail(400, "nothing to change");
        }
        recount(plan);
        ctx.pushState();
        return ctx.ok();
      },
      "/api/plan/delete": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const plan = planOf(entry);
        const items = plan.items as JsonObject[];
        const at = items.findIndex((i) => String(i.id) === String((body as JsonObject).item_id));
        if (at < 0) return ctx.fail(404, "unknown task");
        items.splice(at, 1);
        recount(plan);
        ctx.pushState();
        return ctx.ok();
      },
      "/api/knowledge/put": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const b = body as JsonObject;
        const key = typeof b.key === "string" ? b.key.trim() : "";
        if (key === "") return ctx.fail(400, "key required");
        if (typeof b.value !== "string" || b.value === "") return ctx.fail(400, "value required");
        if (!Array.isArray(entry.knowledge)) entry.knowledge = [];
        const list = entry.knowledge as JsonObject[];
        const row: JsonObject = { key, value: b.value, category: typeof b.category === "string" ? b.category : "context",
          created_by_name: "You", updated_at: Date.now() };
        const at = list.findIndex((k) => k.key === key);
        if (at >= 0) list[at] = row;
        else list.push(row);
        ctx.pushState();
        return ctx.ok({ key });
      },
      "/api/knowledge/delete": (_req, _url, body) => {
        const entry = sessionOf(body);
        if (entry instanceof Response) return entry;
        const list = Array.isArray(entry.knowledge) ? (entry.knowledge as JsonObject[]) : [];
        const at = list.findIndex((k) => k.key === (body as JsonObject).key);
        if (at < 0) return ctx.fail(404, "unknown entry");
        list.splice(at, 1);
        ctx.pushState();
        return ctx.ok();
      },
    },
  };
}
