// Starting a team and an empty session: team/create and session/create add a session to the
// model (team/create with one idle agent per entry and the plan's tasks), remote/hosts and
// remote/test answer for the SSH hosts the module knows, skills/list offers its skills.
// Bodies are checked the way a careful server would: wrong types are refused with 400.
//
// Control route (loopback only):
//   POST /__control/newteam/setup {hosts?, skills?, reachable?, session_id_in_answer?, ids?}
//     hosts: the SSH hosts offered (texts); skills: the skills list answer as given (any JSON);
//     reachable: hosts for which remote/test answers ok; session_id_in_answer: false leaves
//     "session_id" out of team/create's answer; ids: the next session ids to hand out.
//   GET  /__control/newteam/created   {teams:[bodies…], sessions:[bodies…]} what was created

import type { Json, JsonObject, RouteContext, RouteSet } from "./context";

interface Setup {
  hosts: Json[];
  skills: Json;
  reachable: string[];
  sessionIdInAnswer: boolean;
  ids: string[];
}

function freshSetup(): Setup {
  return {
    hosts: ["gpu-box", "hpc-login"],
    skills: [
      { name: "medical-paper", description: "Writes medical manuscripts in a journal's house style." },
      { name: "bioinformatics-analysis", description: "Reproducible omics analyses with publication figures." },
      { name: "research-proposal", description: "Literature search, topic scoring and proposals." },
    ],
    reachable: ["gpu-box"],
    sessionIdInAnswer: true,
    ids: [],
  };
}

export function newTeamRoutes(ctx: RouteContext): RouteSet {
  const { ok, fail, isObject } = ctx;
  let setup = freshSetup();
  let created: { teams: JsonObject[]; sessions: JsonObject[] } = { teams: [], sessions: [] };
  let counter = 0;

  function nextId(name: string): string {
    const given = setup.ids.shift();
    if (given) return given;
    counter += 1;
    const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "") || "session";
    return `${slug}-${counter}`;
  }

  function addSession(id: string, name: string, dir: string, slots: JsonObject[], plan: JsonObject | null) {
    const now = Date.now();
    const entry = {
      session: { id, name, status: "active", project_dir: dir, created_at: now, last_active_at: now },
      slots,
      messages: [],
      ...(plan ? { plan } : {}),
    };
    ctx.sessions().push(entry as never);
  }

  const text = (v: unknown) => typeof v === "string";

  return {
    post: {
      "/api/team/create": (_req, _url, body) => {
        if (!isObject(body)) return fail(400, "a JSON object body is required");
        for (const key of ["project_dir", "session_name", "goal"]) {
          if (!text(body[key])) return fail(400, `${key} must be text`);
        }
        const dir = (body.project_dir as string).trim();
        const name = (body.session_name as string).trim();
        if (!dir || !name) return fail(400, "project_dir and session_name are required");
        if (!Array.isArray(body.agents) || body.agents.length === 0) return fail(400, "agents must be a non-empty list");
        if (!Array.isArray(body.plan)) return fail(400, "plan must be a list");
        if (!isObject(body.workflow)) return fail(400, "workflow must be an object");
        if ("skills" in body && !(Array.isArray(body.skills) && body.skills.every(text))) {
          return fail(400, "skills must be a list of texts");
        }
        if ("remote" in body) {
          const host = isObject(body.remote) ? body.remote.host : undefined;
          if (!text(host) || !setup.hosts.includes(host as string)) return fail(400, `unknown SSH host ${String(host)}`);
        }
        const slots: JsonObject[] = [];
        for (const [i, a] of body.agents.entries()) {
          if (!isObject(a) || !text(a.agent_type) || !text(a.name) || !text(a.role) || !text(a.approval_mode)) {
            return fail(400, `agent ${i + 1} is incomplete`);
          }
          slots.push({
            id: i + 1, display_name: a.name, role: a.role, agent_type: a.agent_type, status: "connected",
            task_state: "idle", paused: false,
            context_snapshot: JSON.stringify({ approval_mode: a.approval_mode, model: a.model ?? "" }),
          });
        }
        created.teams.push(body);
        const id = nextId(name);
        const items = (body.plan as Json[]).filter(isObject).map((p, i) => ({
          id: `t${i + 1}`, label: p.label ?? "", status: "todo",
          assigned_to_slot: slots.find((s) => s.display_name === p.agent_name)?.id ?? null,
        }));
        addSession(id, name, dir, slots, { items, completion: 0 } as JsonObject);
        const data: JsonObject = setup.sessionIdInAnswer ? { session_id: id } : {};
        return ok({ data, message: "Team created" });
      },
      "/api/session/create": (_req, _url, body) => {
        if (!isObject(body)) return fail(400, "a JSON object body is required");
        if (!text(body.name) || !text(body.project_dir)) return fail(400, "name and project_dir must be text");
        const name = (body.name as string).trim();
        const dir = (body.project_dir as string).trim();
        if (!name || !dir) return fail(400, "name and project_dir are required");
        created.sessions.push(body);
        const id = nextId(name);
        addSession(id, name, dir, [], null);
        return ok({ id });
      },
      "/api/remote/hosts": () => ok({ hosts: setup.hosts }),
      "/api/remote/test": (_req, _url, body) => {
        if (!isObject(body) || !text(body.host)) return fail(400, "host must be text");
        const host = body.host as string;
        if (!setup.hosts.includes(host)) return fail(400, `unknown SSH host ${host}`);
        if (setup.reachable.includes(host)) {
          return ok({ ok: true, message: `Connected to ${host}`, details: "cores: 64 · memory: 256 GB" });
        }
        return ok({ ok: false, message: `Cannot reach ${host}`, details: "ssh: connect to host: Connection timed out" });
      },
      "/api/skills/list": () => ok(setup.skills),
    },
    reset: () => {
      setup = freshSetup();
      created = { teams: [], sessions: [] };
      counter = 0;
    },
    control: {
      "POST /newteam/setup": (b) => {
        if (Array.isArray(b.hosts)) setup.hosts = b.hosts;
        if ("skills" in b) setup.skills = b.skills;
        if (Array.isArray(b.reachable)) setup.reachable = b.reachable.filter(text) as string[];
        if (typeof b.session_id_in_answer === "boolean") setup.sessionIdInAnswer = b.session_id_in_answer;
        if (Array.isArray(b.ids)) setup.ids = b.ids.filter(text) as string[];
        return ok();
      },
      "GET /newteam/created": () => ok(created as unknown as Json),
    },
  };
}
