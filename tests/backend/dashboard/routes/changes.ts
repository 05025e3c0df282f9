// The git endpoints of the changes tab, over real git in temporary repositories.
//
// Each scope (a session's project folder, or one agent's workspace: "session_id" plus
// "slot_id") has a repository of its own under one temporary folder. A scope that no control
// route has prepared gets a small demo repository with a few uncommitted changes on first use,
// so that the application shows something when it runs against this backend.
//
// git always gets its arguments as a list (Bun.spawn with an argv array, never a shell), with
// "--" before every path and branch name; paths must stay inside the repository, and branch
// names may not begin with "-" (a file may: after "--" its path is only a path).
//
//   GET  /api/git/status    {repo, branch, files:[{path, status, from?, additions, deletions, binary?}]}
//   GET  /api/git/diff      path → {diff, binary, truncated}
//   GET  /api/git/branches  {current, branches:[{name, current, ahead, behind, upstream}], remote?, gh, base?}
//   GET  /api/git/pr        {pr}
//   POST /api/git/commit    {message, paths}      POST /api/git/discard {paths}
//   POST /api/git/init      {session_id}          POST /api/git/switch  {branch}
//   POST /api/git/branch    {name}                POST /api/git/pull, /api/git/push
//   POST /api/git/pr        {title, body, base?, draft} → {url}
//
// Control routes (loopback only):
//   POST /__control/git/setup   {session_id?, slot_id?, repo?: false, files?: {path: text},
//                                changes?: {path: text | null}, branches?: [name], remote?: true,
//                                upstream?: true, ahead?: n, behind?: n}  a fresh repository
//   POST /__control/git/write   {session_id?, slot_id?, files: {path: text | null}}  writes or deletes
//   POST /__control/git/github  {gh?, base?, pr?: object | null, url?}  the GitHub side
//   POST /__control/git/inspect {session_id?, slot_id?}  {branch, subject, status, dir, prRequests}

import { mkdtempSync, mkdirSync, rmSync, writeFileSync, existsSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve, sep } from "node:path";
import type { Json, JsonObject, RouteContext, RouteSet } from "./context";

interface GitResult {
  code: number;
  out: string;
  err: string;
}

interface GithubSide {
  gh: boolean;
  base: string | null;
  pr: JsonObject | null;
  url: string;
  requests: JsonObject[];
}

// Diffs longer than this are cut and marked truncated.
const diffLimit = 4_000_000;

export function changesRoutes(ctx: RouteContext): RouteSet {
  let root = mkdtempSync(join(tmpdir(), "velquora-git-"));
  // The repositories go with the server, however it ends (the signal handlers and the parent
  // check end it through process.exit, which runs this).
  process.on("exit", () => {
    try {
      rmSync(root, { recursive: true, force: true });
    } catch {
      // Best effort: the folder is in the temporary area anyway.
    }
  });
  let repos = new Map<string, string>();
  let github: GithubSide = freshGithub();
  let counter = 0;

  function freshGithub(): GithubSide {
    return { gh: true, base: null, pr: null, url: "https://github.com/velquora/demo/pull/7", requests: [] };
  }

  const home = () => {
    const dir = join(root, "home");
    mkdirSync(dir, { recursive: true });
    return dir;
  };

  // A fixed identity and no user or system configuration, so results never depend on the machine.
  function gitEnv(): Record<string, string> {
    return {
      PATH: process.env.PATH ?? "/usr/bin:/bin",
      HOME: home(),
      GIT_CONFIG_NOSYSTEM: "1",
      GIT_CONFIG_GLOBAL: "/dev/null",
      GIT_AUTHOR_NAME: "Velquora Test", GIT_AUTHOR_EMAIL: "test@velquora.invalid",
      GIT_COMMITTER_NAME: "Velquora Test", GIT_COMMITTER_EMAIL: "test@velquora.invalid",
      GIT_TERMINAL_PROMPT: "0",
      LC_ALL: "C",
    };
  }

  async function git(dir: string, args: string[]): Promise<GitResult> {
    const proc = Bun.spawn(["git", "-C", dir, "-c", "core.quotepath=off", "-c", "init.defaultBranch=main", ...args], {
      env: gitEnv(), stdin: "ignore", stdout: "pipe", stderr: "pipe",
    });
    const [out, err] = await Promise.all([new Response(proc.stdout).text(), new Response(proc.stderr).text()]);
    const code = await proc.exited;
    return { code, out, err };
  }

  async function must(dir: string, args: string[]): Promise<string> {
    const r = await git(dir, args);
    if (r.code !== 0) throw new Error((r.err || r.out).trim() || `git ${args[0]} failed`);
    return r.out;
  }

  function scopeKey(sessionId: string, slot: Json | undefined): string {
    return slot === undefined || slot === null || slot === "" ? sessionId : `${sessionId}#${slot}`;
  }

  // The scope of a request: its session must exist; "slot_id" chooses an agent's workspace.
  function scopeOf(source: { session_id?: Json; slot_id?: Json }): { key: string } | string {
    const sid = source.session_id;
    if (typeof sid !== "string" || !ctx.findSession(sid)) return "unknown session";
    const slot = source.slot_id;
    if (slot !== undefined && slot !== null && slot !== "" && !/^\d+$/.test(String(slot))) return "slot_id must be a number";
    return { key: scopeKey(sid, slot) };
  }

  function queryScope(url: URL): { session_id?: Json; slot_id?: Json } {
    const out: { session_id?: Json; slot_id?: Json } = {};
    const sid = url.searchParams.get("session_id");
    const slot = url.searchParams.get("slot_id");
    if (sid !== null) out.session_id = sid;
    if (slot !== null) out.slot_id = slot;
    return out;
  }

  // A path of a request: inside the repository, and never one that git could read as an option.
  function within(dir: string, path: string): string | null {
    if (path === "" || path.includes("\0")) return null;
    const full = resolve(dir, path);
    return full.startsWith(dir + sep) ? full : null;
  }

  // The control routes may make files of any name inside the repository.
  function writeFiles(dir: string, files: JsonObject) {
    for (const [path, content] of Object.entries(files)) {
      const full = within(dir, path);
      if (!full) throw new Error(`bad path ${path}`);
      if (content === null) {
        rmSync(full, { force: true });
      } else {
        mkdirSync(dirname(full), { recursive: true });
        writeFileSync(full, typeof content === "string" ? content : JSON.stringify(content));
      }
    }
  }

  async function createRepo(key: string, setup: JsonObject): Promise<string> {
    const old = repos.get(key);
    if (old) rmSync(old, { recursive: true, force: true });
    const dir = join(root, `repo-${++counter}`);
    mkdirSync(dir, { recursive: true });
    repos.set(key, dir);
    if (setup.repo === false) return dir;
    await must(dir, ["init", "-q"]);
    const files = ctx.isObject(setup.files) ? setup.files : { "README.md": "# Demo\n" };
    writeFiles(dir, files);
    await must(dir, ["add", "-A"]);
    await must(dir, ["commit", "-q", "--allow-empty", "-m", "Initial commit"]);
    for (const name of Array.isArray(setup.branches) ? setup.branches : []) {
      if (typeof name === "string") await must(dir, ["branch", "--", name]);
    }
    if (setup.remote === true) {
      const bare = `${dir}.remote.git`;
      await must(root, ["init", "-q", "--bare", "--", bare]);
      await must(dir, ["remote", "add", "--", "origin", bare]);
      if (setup.upstream === true) {
        await must(dir, ["push", "-q", "-u", "origin", "--", "main"]);
        const behind = typeof setup.behind === "number" ? setup.behind : 0;
        if (behind > 0) {
          // Commits that exist only on the remote: made in a second clone and pushed from there.
          const other = `${dir}.other`;
          await must(root, ["clone", "-q", "--", bare, other]);
          for (let i = 0; i < behind; i++) {
            writeFileSync(join(other, `remote-${i}.txt`), `remote ${i}\n`);
            await must(other, ["add", "-A"]);
            await must(other, ["commit", "-q", "-m", `Remote change ${i}`]);
          }
          await must(other, ["push", "-q", "origin", "--", "HEAD:main"]);
          await must(dir, ["fetch", "-q", "origin"]);
        }
      }
    }
    const ahead = typeof setup.ahead === "number" ? setup.ahead : 0;
    for (let i = 0; i < ahead; i++) {
      writeFileSync(join(dir, `local-${i}.txt`), `local ${i}\n`);
      await must(dir, ["add", "-A"]);
      await must(dir, ["commit", "-q", "-m", `Local change ${i}`]);
    }
    if (ctx.isObject(setup.changes)) writeFiles(dir, setup.changes);
    return dir;
  }

  function demoSpec(): JsonObject {
    const lines = (n: number, word: string) => Array.from({ length: n }, (_, i) => `${word} line ${i + 1}`).join("\n") + "\n";
    return {
      files: {
        "src/checkout/cart.ts": lines(40, "cart"),
        "src/checkout/payment.ts": lines(60, "payment"),
        "src/api/charge.ts": lines(30, "charge"),
        "docs/old-notes.md": "# Notes\n\nTo be removed.\n",
      },
      changes: {
        "src/checkout/cart.ts": lines(40, "cart").replace("cart line 12\n", "cart line 12 (with totals)\nnew cart line\n"),
        "src/api/charge.ts": lines(30, "charge").replace("charge line 5\n", "idempotency key\n"),
        "src/checkout/steps.ts": "export const steps = [\"cart\", \"address\", \"payment\"];\n",
        "docs/old-notes.md": null,
      },
    };
  }

  // Requests that arrive together for a new scope share one demo repository.
  let pending = new Map<string, Promise<string>>();
  async function repoFor(key: string): Promise<string> {
    const known = repos.get(key);
    if (known) return known;
    let made = pending.get(key);
    if (!made) {
      made = createRepo(key, demoSpec()).finally(() => pending.delete(key));
      pending.set(key, made);
    }
    return made;
  }

  async function isRepo(dir: string): Promise<boolean> {
    const r = await git(dir, ["rev-parse", "--is-inside-work-tree"]);
    return r.code === 0 && r.out.trim() === "true";
  }

  async function hasHead(dir: string): Promise<boolean> {
    return (await git(dir, ["rev-parse", "-q", "--verify", "HEAD"])).code === 0;
  }

  function statusWord(x: string, y: string): string {
    const xy = x + y;
    if (xy === "??") return "untracked";
    if (x === "U" || y === "U" || xy === "AA" || xy === "DD") return "conflict";
    if (x === "R" || y === "R") return "renamed";
    if (x === "T" || y === "T") return "typechange";
    if (x === "D" || y === "D") return "deleted";
    if (x === "A") return "added";
    return "modified";
  }

  function countLines(text: string): number {
    if (text === "") return 0;
    return text.split("\n").length - (text.endsWith("\n") ? 1 : 0);
  }

  async function status(dir: string): Promise<JsonObject> {
    if (!(await isRepo(dir))) return { repo: false, files: [] };
    const branch = (await git(dir, ["branch", "--show-current"])).out.trim();
    const raw = await must(dir, ["status", "--porcelain=v1", "-z", "--untracked-files=all"]);
    const parts = raw.split("\0");
    const files: JsonObject[] = [];
    for (let i = 0; i < parts.length; i++) {
      const item = parts[i];
      if (item.length < 4) continue;
      const x = item[0], y = item[1];
      const path = item.slice(3);
      const entry: JsonObject = { path, status: statusWord(x, y) };
      if (x === "R" || x === "C") entry.from = parts[++i] ?? "";
      files.push(entry);
    }
    // Line counts: tracked changes against HEAD; new files count their lines as additions.
    const counts = new Map<string, { add: number; del: number; binary: boolean }>();
    if (await hasHead(dir)) {
      const num = (await git(dir, ["diff", "HEAD", "--numstat", "-z", "-M"])).out.split("\0");
      for (let i = 0; i < num.length; i++) {
        const m = /^(-|\d+)\t(-|\d+)\t(.*)$/s.exec(num[i]);
        if (!m) continue;
        let path = m[3];
        if (path === "") { i += 2; path = num[i] ?? ""; }
        counts.set(path, { add: m[1] === "-" ? 0 : Number(m[1]), del: m[2] === "-" ? 0 : Number(m[2]), binary: m[1] === "-" });
      }
    }
    for (const f of files) {
      const path = f.path as string;
      const c = counts.get(path);
      if (c) {
        f.additions = c.add;
        f.deletions = c.del;
        if (c.binary) f.binary = true;
      } else if (f.status === "untracked" || f.status === "added") {
        const full = within(dir, path);
        const bytes = full && existsSync(full) ? readFileSync(full) : Buffer.alloc(0);
        if (bytes.includes(0)) f.binary = true;
        else { f.additions = countLines(bytes.toString("utf8")); f.deletions = 0; }
      } else {
        f.additions = 0;
        f.deletions = 0;
      }
    }
    return { repo: true, branch, files: files as Json[] };
  }

  async function tracked(dir: string, path: string): Promise<boolean> {
    return (await git(dir, ["ls-files", "--error-unmatch", "--", path])).code === 0;
  }

  async function diff(dir: string, path: string): Promise<JsonObject> {
    let text: string;
    if ((await hasHead(dir)) && (await tracked(dir, path) || (await git(dir, ["cat-file", "-e", `HEAD:./${path}`])).code === 0)) {
      text = (await git(dir, ["diff", "HEAD", "-M", "--", path])).out;
    } else {
      // A new file: its whole content as added lines (exit code 1 means "differs").
      text = (await git(dir, ["diff", "--no-index", "--", "/dev/null", path])).out;
    }
    const binary = /^Binary files .* differ$/m.test(text);
    const truncated = text.length > diffLimit;
    return { diff: truncated ? text.slice(0, diffLimit) : text, binary, truncated };
  }

  async function currentBranch(dir: string): Promise<string> {
    return (await git(dir, ["branch", "--show-current"])).out.trim();
  }

  async function branches(dir: string): Promise<JsonObject> {
    if (!(await isRepo(dir))) return { current: "", branches: [], gh: github.gh };
    const current = await currentBranch(dir);
    const list = (await git(dir, ["for-each-ref", "--format=%(refname:short)%00%(upstream:short)", "refs/heads"])).out;
    const out: JsonObject[] = [];
    for (const line of list.split("\n")) {
      if (!line) continue;
      const [name, upstream] = line.split("\0");
      let ahead = 0, behind = 0;
      if (upstream) {
        const counts = (await git(dir, ["rev-list", "--left-right", "--count", `${name}...${upstream}`, "--"])).out.trim().split(/\s+/);
        ahead = Number(counts[0]) || 0;
        behind = Number(counts[1]) || 0;
      }
      out.push({ name, current: name === current, ahead, behind, upstream: upstream || null });
    }
    const answer: JsonObject = { current, branches: out as Json[], gh: github.gh };
    const remote = (await git(dir, ["remote"])).out.split("\n")[0].trim();
    if (remote) answer.remote = remote;
    if (github.base !== null) answer.base = github.base;
    return answer;
  }

  async function validBranchName(dir: string, name: unknown): Promise<string | null> {
    if (typeof name !== "string" || name.trim() === "") return "a branch name is required";
    if (name.startsWith("-")) return "a branch name cannot begin with \"-\"";
    if ((await git(dir, ["check-ref-format", "--branch", name])).code !== 0) return `"${name}" is not a valid branch name`;
    return null;
  }

  function pathsOf(dir: string, body: JsonObject): string[] | string {
    if (!Array.isArray(body.paths) || body.paths.length === 0) return "paths must be a non-empty list";
    const out: string[] = [];
    for (const p of body.paths) {
      if (typeof p !== "string" || !within(dir, p)) return `bad path ${JSON.stringify(p)}`;
      out.push(p);
    }
    return out;
  }

  // Wraps a handler: resolves the scope's repository and turns git failures into answers.
  function scoped(
    from: "query" | "body",
    handler: (dir: string, body: JsonObject, url: URL) => Promise<Response>,
  ) {
    return async (_req: Request, url: URL, body: Json): Promise<Response> => {
      const b = ctx.isObject(body) ? body : {};
      const scope = scopeOf(from === "query" ? queryScope(url) : b);
      if (typeof scope === "string") return ctx.fail(400, scope);
      try {
        return await handler(await repoFor(scope.key), b, url);
      } catch (e) {
        return ctx.fail(400, e instanceof Error ? e.message : String(e));
      }
    };
  }

  async function needRepo(dir: string) {
    if (!(await isRepo(dir))) throw new Error("not a git repository");
  }

  return {
    get: {
      "/api/git/status": scoped("query", async (dir) => ctx.ok(await status(dir))),
      "/api/git/diff": scoped("query", async (dir, _b, url) => {
        const path = url.searchParams.get("path") ?? "";
        if (!within(dir, path)) return ctx.fail(400, `bad path ${JSON.stringify(path)}`);
        await needRepo(dir);
        return ctx.ok(await diff(dir, path));
      }),
      "/api/git/branches": scoped("query", async (dir) => ctx.ok(await branches(dir))),
      "/api/git/pr": scoped("query", async () => ctx.ok({ pr: github.pr })),
    },
    post: {
      "/api/git/commit": scoped("body", async (dir, b) => {
        await needRepo(dir);
        const message = typeof b.message === "string" ? b.message.trim() : "";
        if (!message) return ctx.fail(400, "a commit message is required");
        const paths = pathsOf(dir, b);
        if (typeof paths === "string") return ctx.fail(400, paths);
        // A moved file is committed with its old path, so the move lands whole.
        const all = [...paths];
        for (const f of ((await status(dir)).files as JsonObject[]) ?? []) {
          if (paths.includes(f.path as string) && typeof f.from === "string") all.push(f.from);
        }
        await must(dir, ["add", "-A", "--", ...all]);
        await must(dir, ["commit", "-q", "-m", message, "--", ...all]);
        return ctx.ok({ committed: paths.length });
      }),
      "/api/git/discard": scoped("body", async (dir, b) => {
        await needRepo(dir);
        const paths = pathsOf(dir, b);
        if (typeof paths === "string") return ctx.fail(400, paths);
        const head = await hasHead(dir);
        const moved = new Map<string, string>();
        for (const f of ((await status(dir)).files as JsonObject[]) ?? []) {
          if (typeof f.from === "string") moved.set(f.path as string, f.from);
        }
        for (const path of paths) {
          const targets = moved.has(path) ? [path, moved.get(path)!] : [path];
          for (const p of targets) {
            if (head && (await git(dir, ["cat-file", "-e", `HEAD:./${p}`])).code === 0) {
              await must(dir, ["restore", "--source=HEAD", "--staged", "--worktree", "--", p]);
            } else {
              await git(dir, ["rm", "-q", "-f", "--cached", "--ignore-unmatch", "--", p]);
              const full = within(dir, p);
              if (full) rmSync(full, { force: true });
            }
          }
        }
        return ctx.ok({ discarded: paths.length });
      }),
      "/api/git/init": async (_req, _url, body) => {
        const b = ctx.isObject(body) ? body : {};
        const scope = scopeOf({ session_id: b.session_id });
        if (typeof scope === "string") return ctx.fail(400, scope);
        const dir = await repoFor(scope.key);
        if (await isRepo(dir)) return ctx.fail(400, "already a git repository");
        await must(dir, ["init", "-q"]);
        return ctx.ok({ message: "Initialized git" });
      },
      "/api/git/switch": scoped("body", async (dir, b) => {
        await needRepo(dir);
        const bad = await validBranchName(dir, b.branch);
        if (bad) return ctx.fail(400, bad);
        await must(dir, ["switch", "-q", "--", b.branch as string]);
        return ctx.ok({ branch: b.branch as string });
      }),
      "/api/git/branch": scoped("body", async (dir, b) => {
        await needRepo(dir);
        const bad = await validBranchName(dir, b.name);
        if (bad) return ctx.fail(400, bad);
        await must(dir, ["branch", "--", b.name as string]);
        await must(dir, ["switch", "-q", "--", b.name as string]);
        return ctx.ok({ branch: b.name as string });
      }),
      "/api/git/pull": scoped("body", async (dir) => {
        await needRepo(dir);
        await must(dir, ["pull", "-q", "--ff-only"]);
        return ctx.ok();
      }),
      "/api/git/push": scoped("body", async (dir) => {
        await needRepo(dir);
        const remote = (await git(dir, ["remote"])).out.split("\n")[0].trim();
        if (!remote) return ctx.fail(400, "this repository has no remote");
        const branch = await currentBranch(dir);
        if (!branch) return ctx.fail(400, "not on a branch");
        await must(dir, ["push", "-q", "-u", remote, "--", branch]);
        return ctx.ok();
      }),
      "/api/git/pr": scoped("body", async (dir, b) => {
        github.requests.push(b);
        if (!github.gh) return ctx.fail(400, "gh is not installed");
        const title = typeof b.title === "string" ? b.title.trim() : "";
        if (!title) return ctx.fail(400, "a title is required");
        github.pr = {
          url: github.url, number: 7, title, state: "OPEN", isDraft: b.draft === true,
          headRefName: await currentBranch(dir),
        };
        return ctx.ok(github.url === "" ? {} : { url: github.url });
      }),
    },
    reset: () => {
      rmSync(root, { recursive: true, force: true });
      root = mkdtempSync(join(tmpdir(), "velquora-git-"));
      repos = new Map();
      pending = new Map();
      github = freshGithub();
    },
    control: {
      "POST /git/setup": async (b) => {
        const scope = scopeOf({ session_id: b.session_id ?? ctx.selected(), slot_id: b.slot_id });
        if (typeof scope === "string") return ctx.fail(400, scope);
        try {
          return ctx.ok({ dir: await createRepo(scope.key, b) });
        } catch (e) {
          return ctx.fail(500, e instanceof Error ? e.message : String(e));
        }
      },
      "POST /git/write": async (b) => {
        const scope = scopeOf({ session_id: b.session_id ?? ctx.selected(), slot_id: b.slot_id });
        if (typeof scope === "string") return ctx.fail(400, scope);
        try {
          writeFiles(await repoFor(scope.key), ctx.isObject(b.files) ? b.files : {});
          return ctx.ok();
        } catch (e) {
          return ctx.fail(400, e instanceof Error ? e.message : String(e));
        }
      },
      "POST /git/github": async (b) => {
        if (typeof b.gh === "boolean") github.gh = b.gh;
        if ("base" in b) github.base = typeof b.base === "string" ? b.base : null;
        if ("pr" in b) github.pr = ctx.isObject(b.pr) ? b.pr : null;
        if (typeof b.url === "string") github.url = b.url;
        return ctx.ok();
      },
      "POST /git/inspect": async (b) => {
        const scope = scopeOf({ session_id: b.session_id ?? ctx.selected(), slot_id: b.slot_id });
        if (typeof scope === "string") return ctx.fail(400, scope);
        const dir = await repoFor(scope.key);
        const repo = await isRepo(dir);
        const subject = repo && (await hasHead(dir)) ? (await git(dir, ["log", "-1", "--format=%s"])).out.trim() : "";
        const commits = repo && (await hasHead(dir)) ? Number((await git(dir, ["rev-list", "--count", "HEAD"])).out.trim()) : 0;
        return ctx.ok({
          dir, repo, branch: repo ? await currentBranch(dir) : "", subject, commits,
          status: repo ? (await status(dir)).files as Json : [],
          prRequests: github.requests as Json[],
        });
      },
    },
  };
}
