// The project files of the explorer and the preview pane, and the references check.
//
// Every session has a project folder of its own inside one temporary fixture folder that this
// module creates (and removes when the server exits). Paths from requests are resolved inside
// that session's folder only: "..", absolute paths and symbolic links that lead outside answer
// 403. Nothing outside the fixture folder is ever read or written.
//
//   GET  /api/fs/list     {session_id, path}            {entries:[{name, path, type}]}, names sorted
//   GET  /api/fs/raw      {session_id, path, download?, slot_id?}  the bytes, typed by extension
//   GET  /api/fs/image    {session_id, path, max, slot_id?, _}     "<path>.png" beside the file, else 415
//   GET  /api/fs/html     {session_id, path, slot_id?}   {html}: "<path>.html" beside the file, else a summary
//   GET  /api/fs/docx     {session_id, path}             {html}: as fs/html
//   GET  /api/fs/resolve  {session_id, path}             {path} of an existing file (exact, else by name)
//   POST /api/refs/check  {session_id, path | text}      the answer set by the control route, else one
//                                                        verdict per non-empty line
// Control:
//   POST /__control/files/put    {session?, path, text? | base64?, repeat?, slot?}  writes a file
//                                 (text repeated `repeat` times), folders created; session defaults
//                                 to the selected one
//   POST /__control/files/mkdir  {session?, path}
//   POST /__control/files/clear  {}                       empties every project folder (and its redirects)
//   POST /__control/files/redirect {session?, path, location}  fs/raw of that path answers 302 to location
//   POST /__control/files/hostile  {session?, backend_port, other_port}  writes the hostile page of
//                                 fixtures/hostile_page.ts into the project, with its redirect
//   GET  /__control/files/root   {}                       {root}: the fixture folder
//   POST /__control/refs/answer  {answer}                 the next refs/check answers (null: computed)

import { mkdirSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, statSync, writeFileSync, existsSync, lstatSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, relative, resolve, sep } from "node:path";
import type { Json, JsonObject, RouteContext, RouteSet } from "./context";
import { hostilePage } from "../../fixtures/hostile_page";

const root = mkdtempSync(join(tmpdir(), "velquora-files-"));
process.on("exit", () => {
  try {
    rmSync(root, { recursive: true, force: true });
  } catch {
    // Best effort: the folder is in the temporary area anyway.
  }
});

const types: Record<string, string> = {
  html: "text/html; charset=utf-8", htm: "text/html; charset=utf-8", svg: "image/svg+xml",
  png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", gif: "image/gif", webp: "image/webp",
  pdf: "application/pdf", css: "text/css", js: "text/javascript", json: "application/json",
  mp4: "video/mp4", webm: "video/webm", mp3: "audio/mpeg", wav: "audio/wav", ogg: "audio/ogg",
};

function safeSegment(id: string): string {
  return id.replace(/[^A-Za-z0-9._-]/g, "_") || "_";
}

function sessionDir(sid: string, slot?: string | null): string {
  let dir = join(root, safeSegment(sid));
  if (slot) dir = join(dir, ".workspaces", "slot-" + safeSegment(slot));
  mkdirSync(dir, { recursive: true });
  return dir;
}

// The absolute path of `rel` inside `base`, or null when it would leave it.
function inside(base: string, rel: string): string | null {
  if (rel.includes("\0")) return null;
  const target = resolve(base, rel.replace(/^\/+/, ""));
  if (target !== base && !target.startsWith(base + sep)) return null;
  if (existsSync(target)) {
    const real = realpathSync(target);
    const realBase = realpathSync(base);
    if (real !== realBase && !real.startsWith(realBase + sep)) return null;
  }
  return target;
}

function extOf(name: string): string {
  const b = basename(name);
  const dot = b.lastIndexOf(".");
  return dot <= 0 ? "" : b.slice(dot + 1).toLowerCase();
}

export default function filesRoutes(ctx: RouteContext): RouteSet {
  let refsAnswer: Json = null;
  // "<session>\n<path>" -> the address fs/raw sends that file to.
  const redirects = new Map<string, string>();

  const target = (url: URL): { file: string; rel: string } | Response => {
    const sid = url.searchParams.get("session_id");
    if (!ctx.findSession(sid)) return ctx.fail(404, "unknown session");
    const rel = url.searchParams.get("path") ?? "";
    const file = inside(sessionDir(sid as string, url.searchParams.get("slot_id")), rel);
    if (file === null) return ctx.fail(403, "path outside the project");
    return { file, rel };
  };

  const converted = (url: URL, wrap: (html: string) => string): Response => {
    const t = target(url);
    if (t instanceof Response) return t;
    if (!existsSync(t.file)) return ctx.fail(404, "no such file");
    const beside = t.file + ".html";
    if (existsSync(beside)) return ctx.ok({ html: readFileSync(beside, "utf8") });
    return ctx.ok({ html: wrap(`<h2>${basename(t.rel).replace(/[<>&"]/g, "_")}</h2><p>${statSync(t.file).size} bytes</p>`) });
  };

  const put = (body: JsonObject, folder: boolean): Response => {
    const sid = typeof body.session === "string" ? body.session : ctx.selected();
    if (!sid) return ctx.fail(400, "no session");
    const base = sessionDir(sid, typeof body.slot === "string" || typeof body.slot === "number" ? String(body.slot) : null);
    const file = typeof body.path === "string" ? inside(base, body.path) : null;
    if (file === null || file === base) return ctx.fail(400, "a path inside the project is required");
    if (folder) {
      mkdirSync(file, { recursive: true });
      return ctx.ok();
    }
    mkdirSync(dirname(file), { recursive: true });
    const repeat = typeof body.repeat === "number" && body.repeat > 0 ? Math.floor(body.repeat) : 1;
    let bytes: Buffer;
    if (typeof body.base64 === "string") bytes = Buffer.from(body.base64, "base64");
    else bytes = Buffer.from(typeof body.text === "string" ? body.text : "", "utf8");
    writeFileSync(file, repeat === 1 ? bytes : Buffer.concat(Array(repeat).fill(bytes)));
    return ctx.ok({ size: bytes.length * repeat });
  };

  return {
    get: {
      "/api/fs/list": (_req, url) => {
        const t = target(url);
        if (t instanceof Response) return t;
        if (!existsSync(t.file) || !statSync(t.file).isDirectory()) return ctx.fail(404, "no such folder");
        const sid = url.searchParams.get("session_id") as string;
        const base = sessionDir(sid, url.searchParams.get("slot_id"));
        const names = readdirSync(t.file).filter((n) => n !== ".workspaces" || t.file !== base).sort();
        const entries: Json[] = names.map((name) => {
          const full = join(t.file, name);
          return { name, path: relative(base, full).split(sep).join("/"), type: lstatSync(full).isDirectory() ? "dir" : "file" };
        });
        return ctx.ok({ entries });
      },
      "/api/fs/raw": (_req, url) => {
        const t = target(url);
        if (t instanceof Response) return t;
        const moved = redirects.get(`${url.searchParams.get("session_id")}\n${t.rel.replace(/^\/+/, "")}`);
        if (moved !== undefined) return new Response(null, { status: 302, headers: { location: moved } });
        if (!existsSync(t.file) || !statSync(t.file).isFile()) return ctx.fail(404, "no such file");
        const headers: Record<string, string> = { "content-type": types[extOf(t.file)] ?? "application/octet-stream" };
        if (url.searchParams.get("download") === "1") {
          headers["content-disposition"] = `attachment; filename="${basename(t.file).replace(/[^\x20-\x7e]|"/g, "_")}"`;
        }
        return new Response(readFileSync(t.file), { status: 200, headers });
      },
      "/api/fs/image": (_req, url) => {
        const t = target(url);
        if (t instanceof Response) return t;
        const png = t.file + ".png";
        if (!existsSync(png)) return ctx.fail(415, "cannot convert this image");
        return new Response(readFileSync(png), { status: 200, headers: { "content-type": "image/png" } });
      },
      "/api/fs/html": (_req, url) => converted(url, (h) => `<html><body>${h}</body></html>`),
      "/api/fs/docx": (_req, url) => converted(url, (h) => h),
      "/api/fs/resolve": (_req, url) => {
        const t = target(url);
        if (t instanceof Response) return t;
        if (existsSync(t.file) && statSync(t.file).isFile()) return ctx.ok({ path: t.rel.replace(/^\/+/, "") });
        const sid = url.searchParams.get("session_id") as string;
        const base = sessionDir(sid);
        const want = basename(t.rel);
        const stack = [base];
        let seen = 0;
        while (stack.length > 0 && seen < 5000) {
          const dir = stack.pop() as string;
          for (const name of readdirSync(dir).sort()) {
            seen++;
            const full = join(dir, name);
            if (lstatSync(full).isDirectory()) stack.push(full);
            else if (name === want) return ctx.ok({ path: relative(base, full).split(sep).join("/") });
          }
        }
        return ctx.fail(404, "no such file");
      },
    },
    post: {
      "/api/refs/check": (_req, _url, body) => {
        if (!ctx.isObject(body) || !ctx.findSession(body.session_id)) return ctx.fail(404, "unknown session");
        if (refsAnswer !== null) return ctx.ok(refsAnswer);
        let text = "";
        if (typeof body.text === "string") text = body.text;
        else if (typeof body.path === "string") {
          const file = inside(sessionDir(body.session_id as string), body.path);
          if (file === null) return ctx.fail(403, "path outside the project");
          if (!existsSync(file)) return ctx.fail(404, "no such file");
          text = readFileSync(file, "utf8");
        } else return ctx.fail(400, "path or text is required");
        const refs = text.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== "");
        const count: Record<string, number> = {};
        const results: Json[] = refs.map((ref) => {
          const status = /retracted/i.test(ref) ? "retracted" : /invented|fake/i.test(ref) ? "not_found" : "verified";
          count[status] = (count[status] ?? 0) + 1;
          return { ref, result: { status } };
        });
        return ctx.ok({ count, section: false, results });
      },
    },
    reset: () => {
      refsAnswer = null;
    },
    control: {
      "POST /files/put": (body) => put(body, false),
      "POST /files/mkdir": (body) => put(body, true),
      "POST /files/clear": () => {
        for (const name of readdirSync(root)) rmSync(join(root, name), { recursive: true, force: true });
        redirects.clear();
        return ctx.ok();
      },
      "POST /files/redirect": (body) => {
        const sid = typeof body.session === "string" ? body.session : ctx.selected();
        if (!sid || typeof body.path !== "string" || typeof body.location !== "string") {
          return ctx.fail(400, "path and location are required");
        }
        redirects.set(`${sid}\n${body.path}`, body.location);
        return ctx.ok();
      },
      "POST /files/hostile": (body) => {
        const sid = typeof body.session === "string" ? body.session : ctx.selected();
        if (!sid || typeof body.backend_port !== "number" || typeof body.other_port !== "number") {
          return ctx.fail(400, "backend_port and other_port are required");
        }
        const page = hostilePage({ backendPort: body.backend_port, otherPort: body.other_port, sessionId: sid });
        for (const [path, text] of Object.entries(page.files)) {
          const written = put({ session: sid, path, text }, false);
          if (written.status !== 200) return written;
        }
        for (const [path, location] of Object.entries(page.redirects)) redirects.set(`${sid}\n${path}`, location);
        return ctx.ok({ page: "hostile/index.html" });
      },
      "GET /files/root": () => ctx.ok({ root }),
      "POST /refs/answer": (body) => {
        refsAnswer = body.answer ?? null;
        return ctx.ok();
      },
    },
  };
}
