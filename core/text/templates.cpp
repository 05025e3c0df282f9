/*
 * Supplies role presets and team templates, built from literals on first request and then handed
 * out by const reference. A team template joins a title and an example goal with its agents, an
 * ordered checklist and a list of skill names. task composes an agent's instructions from its own
 * duties plus shared rule passages, so an edit to a passage reaches every template that uses it.
 * The English roles given to the agents are also names in rolePresets, so rolePresetOf finds each
 * of them.
 */
#include "core/text/templates.h"

namespace {

// Reads up to the terminating null, so text must be null-terminated; the returned string holds its
// own copy.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Passages that recur word for word in several agents' tasks.
const char16_t citationRule[] =
    u"引用规则：只引用用 search_literature 工具检索到、并且读过摘要的真实文献；在 references.md 中为每篇文献记下 DOI 或 PMID；"
    u"每一版都用 check_references 完整核查：MISMATCH 的改正，NOT FOUND 的删除并注明，RETRACTED 的文献绝不作为证据，"
    u"UNCONFIRMED 的先补上 DOI 或 PMID。";
// Given to the agents that draw figures. Panels are saved without A/B/C letters; assemblyRule has
// the letters checked on the assembled figure. The adjacent literals join without a separator, so
// the passage stays one line of text.
const char16_t figureRule[] =
    u"作图规则：分图文字只用英文，字体只用 Arial 或 Helvetica；每个分图只有一个加粗的黑色标题、图本身和必要的图例，"
    u"不加副标题，也不自带 A/B/C 字母；每个分图按最终印刷尺寸用 save_panel()（theme_pub.R / pubfig.py）单独保存到 "
    u"figures/panels/，600 dpi；每张组图 5–9 个分图，最好 6–7 个。";
// Gives the reviewer the job of assembling the finished panels. Wherever it is used reviewerRule
// follows, and that passage's exception for assembling figures is what permits this work to an
// agent that otherwise only reviews.
const char16_t assemblyRule[] =
    u"拼图规则：一张图的所有分图完成并核对后，由审核者编写 figures/FigureN.layout（每行分图写一行），"
    u"用 bioinformatics-analysis 技能的 assemble_figure.R 模板拼图，检查加粗的 A/B/C 字母、基线、左对齐和字号是否一致，"
    u"再把 figures/FigureN.png 放进稿件的图注。";
// Names Codex and Gemini as the authors whose files are read first, so it suits teams in which
// those two do the work and a third agent reviews. Disputes go to the recipient id "human", which
// has to stay exactly as written.
const char16_t reviewerRule[] =
    u"审核规则：你只审核、不动笔（拼图除外）；先读 Codex 和 Gemini 交来的文件和证据（结果文件、脚本、参考文献），"
    u"再看其他人的意见；通过 submit_feedback（actionable=true）给出反馈，写明文件、章节、段落和改法；全部改好才批准；"
    u"与作者的争议通过 send_message 发给 id 为 \"human\" 的人裁决。";
// Asks for a review by the other two agents after each stage, so it presumes a team of three. Only
// the first template uses it, for its two working agents.
const char16_t stageRule[] =
    u"阶段规则：每个阶段结束时，先由另外两个 agent 通过 request_review 独立审核（有分歧交给我），"
    u"再给我发阶段小结（做了什么、关键结果、待我决定的事项）；我回复“继续”或提出修改后才进入下一阶段；"
    u"我可以随时介入，以最新的意见为准。";

// Puts each passage on its own line after the body, in the order of the list: a body with
// citationRule and stageRule gives three lines. An empty list would return the body alone.
QString task(const char16_t *body, std::initializer_list<const char16_t *> rules)
{
    QString out = s(body);
    for (const char16_t *rule : rules)
        out += u'\n' + s(rule);
    return out;
}

// Each agent is given as an id, a Chinese title, an English role and a task text. Each checklist
// line begins with the title of an agent in the same template, then a colon and the work, so
// changing a title means changing its checklist lines too. The order of the append calls is the
// order of the list.
QList<TeamTemplate> buildTeamTemplates()
{
    QList<TeamTemplate> t;

    // The only template that runs in numbered stages, 0 to 6, with points where the user has to
    // confirm or choose. results/summary.md links two roles: the analysis steps produce it, and
    // the writer may take numbers from nowhere else, so its name must stay the same in both
    // places.
    t.append({s(u"全流程：选题→开题→分析→写作"),
              s(u"例：我想做狼疮肾炎肾小管损伤方向的生信研究，用公开数据，目标 OA 期刊（如 Frontiers in Immunology），半年内投稿。"),
              {
                  {QStringLiteral("codex"), s(u"调研与主笔"), QStringLiteral("Lead Writer & Literature Researcher"),
                   task(u"负责背景调研和全文写作：按 research-proposal 技能系统检索文献（PICO/PECO，六组检索式，检索记录写入 "
                        u"proposal/search_log.md，筛选写入 screening.md，证据图谱写入 evidence_map.md，按六类空白做分析）；"
                        u"提出 3–5 个候选选题，按创新性、临床意义和可行性打分写入 topic-shortlist.md，每个主要目标只在发现集上预试验信号，"
                        u"由我选题后再写 proposal.md；按 medical-paper 技能的写作风格撰写全文，数字只取自 results/summary.md；"
                        u"准备目标期刊的投稿材料。",
                        {citationRule, stageRule})},
                  {QStringLiteral("gemini"), s(u"数据分析"), QStringLiteral("Bioinformatics Analyst"),
                   task(u"负责全部分析（数据量大的活都归你）：先写分析计划交审核和我确认；下载数据并做质控；每个研究目标一个脚本，"
                        u"固定随机种子；按作图规则出表和分图；关键结果由另一个 agent 复算，AUC 达到 0.95 或以上时先排查数据泄漏和过拟合；"
                        u"写结果汇总；我没有同意之前不写稿件。",
                        {figureRule, stageRule})},
                  {QStringLiteral("claude"), s(u"主编·审核"), QStringLiteral("Chief Editor (Reviewer)"),
                   task(u"你是项目把关人和审稿人：阶段 0 先与我确认方向、数据范围、目标期刊和时间，用 store_knowledge 记下，"
                        u"用 update_plan 跟踪各阶段进度；审核每个阶段的产出（选题打分、开题报告、PLAN.md、结果与图表、结论、引用，"
                        u"以及数字与结果文件是否一致）。",
                        {assemblyRule, reviewerRule})},
              },
              {s(u"主编·审核: 阶段0 与我确认方向、数据范围、目标期刊与时间"),
               s(u"调研与主笔: 阶段1 PICO 与检索策略、检索记录"),
               s(u"调研与主笔: 阶段1 筛选、证据图谱与空白分析"),
               s(u"调研与主笔: 阶段2 候选选题三维打分与信号预试验 → 审核 → 我从备选方案中选题"),
               s(u"调研与主笔: 阶段3 开题报告 → 审核 → 我确认"),
               s(u"数据分析: 阶段4 分析计划 PLAN.md → 审核 → 我确认"),
               s(u"数据分析: 阶段4 数据下载与质控报告"),
               s(u"数据分析: 阶段4 主要分析（关键结果交叉复算）"),
               s(u"数据分析: 阶段4 敏感性分析与独立队列验证"),
               s(u"数据分析: 阶段4 图表（按期刊规格）与 results/summary.md → 审核"),
               s(u"主编·审核: 阶段4 结果汇报 → 我决定：继续成文，或换一个备选题目继续分析"),
               s(u"调研与主笔: 阶段5 方法与结果（导师风格）"),
               s(u"调研与主笔: 阶段5 引言、讨论、结论、摘要与题目"),
               s(u"调研与主笔: 阶段5 参考文献全量核查"),
               s(u"主编·审核: 阶段5 全文审读（结论是否超出数据、数字与引用核对）→ 我审阅"),
               s(u"调研与主笔: 阶段6 按目标期刊排版、投稿信与声明 → 审核 → 我最终确认")},
              {QStringLiteral("research-proposal"), QStringLiteral("bioinformatics-analysis"), QStringLiteral("medical-paper")}});

    // The writing order (methods, results, introduction, discussion, abstract, title) stands both
    // in the writer's task and in the checklist; change them together. A number missing from the
    // result files is marked "[?]" rather than made up.
    t.append({s(u"医学论文写作"),
              s(u"例：基于 data/ 里的队列数据，撰写一篇投《XX 杂志》的原创论著（英文，STROBE），主要结局为……"),
              {
                  {QStringLiteral("codex"), s(u"主笔"), QStringLiteral("Lead Writer & Literature Researcher"),
                   task(u"按 medical-paper 技能撰写论文：先确定文章类型、研究设计、目标期刊和报告规范，提纲与我确认后，"
                        u"按方法、结果、引言、讨论、摘要、题目的顺序写作；数字只取自统计分析的结果文件，缺的地方标“[?]”。",
                        {citationRule})},
                  {QStringLiteral("gemini"), s(u"统计分析"), QStringLiteral("Statistician"),
                   task(u"负责全部数据分析：描述性统计、主要和次要结局、敏感性分析、带 95% CI 的效应量、缺失数据处理；"
                        u"脚本可复现；按作图规则出表和分图，并写结果汇总。",
                        {figureRule})},
                  {QStringLiteral("claude"), s(u"主编"), QStringLiteral("Chief Editor (Reviewer)"),
                   task(u"以目标期刊审稿人的标准审核主笔和统计分析的工作：逐项对照报告规范清单，审查设计与偏倚；"
                        u"只有参考文献全部核查通过、清单填写完整、数字与结果文件一致时才批准。",
                        {assemblyRule, reviewerRule})},
              },
              {s(u"主编: 确认文章类型、研究设计、目标期刊与报告规范"), s(u"主笔: 提纲与核心信息（与我确认）"),
               s(u"统计分析: 分析与结果文件 results/summary.md"), s(u"主笔: 方法"), s(u"主笔: 结果与图表"), s(u"主笔: 引言"),
               s(u"主笔: 讨论与局限性"), s(u"主笔: 摘要与题目"), s(u"主笔: 全部参考文献核查（check_references）"),
               s(u"主编: 报告规范清单与全文审读、最终批准"), s(u"主笔: 投稿信与各项声明")},
              {QStringLiteral("medical-paper")}});

    // Work passes both ways here: the writer hands over points that need more analysis, and the
    // statistician returns results with suggested wording. The statistician's text goes through s
    // alone because no shared passage is attached to it.
    t.append({s(u"审稿意见修回"),
              s(u"例：审稿意见在 reviews/decision.md，原稿在 manuscript/，按意见修改并写逐条回复信。"),
              {
                  {QStringLiteral("codex"), s(u"主笔"), QStringLiteral("Lead Writer & Literature Researcher"),
                   task(u"把审稿意见逐条编号整理到 response.md，使用 medical-paper 技能的回复信模板；逐条修改原稿，写明修改位置和新的表述；"
                        u"需要补充的分析交给统计分析，需要决定的事交给我。",
                        {citationRule})},
                  {QStringLiteral("gemini"), s(u"统计分析"), QStringLiteral("Statistician"),
                   s(u"负责所有与统计和方法有关的审稿意见：制定并完成补充分析，把结果和建议的表述交给主笔，"
                     u"核对回复信、正文和表格中的数字是否一致。")},
                  {QStringLiteral("claude"), s(u"主编"), QStringLiteral("Chief Editor (Reviewer)"),
                   task(u"以原审稿人的身份审核回复信和修改稿：每条意见都有回应，修改位置准确，补充分析可靠，语气得体，"
                        u"承诺的分析没有遗漏。",
                        {reviewerRule})},
              },
              {s(u"主笔: 审稿意见逐条编号整理"), s(u"统计分析: 补充分析方案与结果"), s(u"主笔: 逐条修改原稿"),
               s(u"主笔: 逐条回复信"), s(u"主笔: 新增与全部参考文献核查"), s(u"主编: 回复信审读与批准")},
              {QStringLiteral("medical-paper")}});

    // In the checklist the reviewer's spot check of the extracted data comes between extraction
    // and pooling, so a wrong value can be caught before the combined effects are computed. The
    // writer notes the flow-chart numbers while screening, when they arise.
    t.append({s(u"系统综述 / Meta 分析"),
              s(u"例：关于 XX 治疗 YY 的疗效与安全性的系统综述和 Meta 分析（PRISMA 2020），纳入 RCT……"),
              {
                  {QStringLiteral("codex"), s(u"检索与主笔"), QStringLiteral("Lead Writer & Literature Researcher"),
                   task(u"与我确认 PICO、纳入排除标准和结局，写研究方案；检索策略写明日期和命中数；筛选时记下 PRISMA 流程图所需的各项数字；"
                        u"逐篇核实纳入的研究；按 PRISMA 2020 撰写全文，并附 GRADE 证据总结。",
                        {citationRule})},
                  {QStringLiteral("gemini"), s(u"数据提取与 Meta 分析"), QStringLiteral("Meta-analysis Statistician"),
                   task(u"提取数据（data_extraction.csv），做可复现的 Meta 分析：带 95% CI 的效应量，选择随机或固定效应模型，"
                        u"异质性、敏感性与亚组分析，小样本研究效应；按作图规则画森林图和漏斗图。",
                        {figureRule})},
                  {QStringLiteral("claude"), s(u"方法学审稿"), QStringLiteral("Methods Reviewer"),
                   task(u"对照 PRISMA 2020 清单和偏倚风险工具（RCT 用 RoB 2，非随机用 ROBINS-I）审核检索、筛选、数据提取、分析和 GRADE，"
                        u"抽查数据提取，维护 checklist_PRISMA2020.md。",
                        {assemblyRule, reviewerRule})},
              },
              {s(u"检索与主笔: PICO、纳入排除标准与方案（与我确认）"), s(u"检索与主笔: 检索式与检索记录"),
               s(u"检索与主笔: 题录与全文筛选、PRISMA 流程数据"), s(u"数据提取与 Meta 分析: 数据提取"),
               s(u"方法学审稿: 偏倚风险评价与数据提取抽查"), s(u"数据提取与 Meta 分析: Meta 分析与图"),
               s(u"检索与主笔: GRADE 证据总结与全文撰写"), s(u"方法学审稿: PRISMA 2020 清单与批准")},
              {QStringLiteral("medical-paper")}});

    // The sample size and the statistical plan come before the full text in the checklist, so the
    // writer can build on them. The reviewer here scores the proposal and has no figures to
    // assemble, hence reviewerRule alone.
    t.append({s(u"开题报告 / 基金申请"),
              s(u"例：XX 方向的博士开题报告（或国自然面上项目申请书），研究对象与数据为……"),
              {
                  {QStringLiteral("codex"), s(u"调研与主笔"), QStringLiteral("Lead Writer & Literature Researcher"),
                   task(u"围绕选题用 search_literature 系统调研近 5 年的关键文献，写出研究现状与空白（附 DOI/PMID），"
                        u"再撰写开题报告或申请书（立项依据、科学问题与假说、研究目标、技术路线、可行性、创新点、预期结果）。",
                        {citationRule})},
                  {QStringLiteral("gemini"), s(u"研究设计与统计"), QStringLiteral("Statistician"),
                   task(u"负责研究设计与预分析：样本量估算（附代码）、对照设置、偏倚控制、统计分析计划；已有前期数据时做预分析，"
                        u"按作图规则出分图。",
                        {figureRule})},
                  {QStringLiteral("claude"), s(u"评审专家"), QStringLiteral("Grant Reviewer"),
                   task(u"按评审专家的视角审核并打分：科学问题是否清楚，创新性是否有检索支撑，可行性，与前期工作的衔接，"
                        u"引用是否真实。",
                        {reviewerRule})},
              },
              {s(u"调研与主笔: 研究现状与空白"), s(u"调研与主笔: 科学问题、假说与创新点（与我确认）"),
               s(u"研究设计与统计: 样本量与统计分析计划"), s(u"调研与主笔: 研究内容、技术路线与全文撰写"),
               s(u"调研与主笔: 参考文献核查"), s(u"评审专家: 评审意见与批准")},
              {QStringLiteral("medical-paper")}});

    return t;
}

} // namespace

// Built once, on the first call, so references to the list stay valid while the program runs. The
// nine "research" roles come first, then the five "software" ones. The flag is true for the
// reviewers, the QA Engineer and the Tech Lead, false for the rest. Names must differ in more than
// letter case, because rolePresetOf returns the first match.
const QList<RolePreset> &rolePresets()
{
    static const QList<RolePreset> presets = {
        {QStringLiteral("Lead Writer & Literature Researcher"), s(u"调研与主笔"),
         QStringLiteral("Background research, literature and writing; reviewed by the editor"), false,
         QStringLiteral("research")},
        {QStringLiteral("Literature Researcher"), s(u"文献调研"),
         QStringLiteral("Systematic searches, verified references, evidence map and gaps"), false, QStringLiteral("research")},
        {QStringLiteral("Lead Writer"), s(u"主笔"), QStringLiteral("Writes the manuscript from verified results and references"),
         false, QStringLiteral("research")},
        {QStringLiteral("Bioinformatics Analyst"), s(u"生信分析"),
         QStringLiteral("Planned, reproducible analysis; every number traced to a script"), false, QStringLiteral("research")},
        {QStringLiteral("Statistician"), s(u"统计分析"), QStringLiteral("Statistics, tables and figures; effect sizes with 95% CI"),
         false, QStringLiteral("research")},
        {QStringLiteral("Meta-analysis Statistician"), s(u"Meta 分析"),
         QStringLiteral("Data extraction, pooled effects, heterogeneity, bias"), false, QStringLiteral("research")},
        {QStringLiteral("Chief Editor (Reviewer)"), s(u"主编·审核"),
         QStringLiteral("Reviews everyone's work, gates each stage, approves"), true, QStringLiteral("research")},
        {QStringLiteral("Methods Reviewer"), s(u"方法学审稿"), QStringLiteral("Reporting checklists, bias, statistics review"), true,
         QStringLiteral("research")},
        {QStringLiteral("Grant Reviewer"), s(u"评审专家"), QStringLiteral("Reviews a proposal or grant as a panel member would"),
         true, QStringLiteral("research")},
        {QStringLiteral("Software Engineer"), s(u"软件工程师"),
         QStringLiteral("Implements with tests; needs reviewer and QA approval"), false, QStringLiteral("software")},
        {QStringLiteral("Code Reviewer"), s(u"代码评审"), QStringLiteral("Reviews code for correctness and security, approves"),
         true, QStringLiteral("software")},
        {QStringLiteral("QA Engineer"), s(u"测试"), QStringLiteral("Tests on the real platform, reports and verifies bugs"), true,
         QStringLiteral("software")},
        {QStringLiteral("UI/UX Designer"), s(u"设计师"), QStringLiteral("Specs and visual checks of the implementation"), false,
         QStringLiteral("software")},
        {QStringLiteral("Tech Lead"), s(u"技术负责人"), QStringLiteral("Splits the work, resolves conflicts, integration quality"),
         true, QStringLiteral("software")},
    };
    return presets;
}

// Compares the whole English name, ignoring case and outer spaces: " qa engineer " finds the QA
// Engineer preset, while "QA" or the Chinese title finds nothing. The caller gets a copy of the
// preset.
std::optional<RolePreset> rolePresetOf(const QString &text)
{
    const QString wanted = text.trimmed().toLower();
    for (const RolePreset &p : rolePresets()) {
        if (p.name.toLower() == wanted)
            return p;
    }
    return std::nullopt;
}

// The first call builds all templates, and later calls return the same list.
const QList<TeamTemplate> &teamTemplates()
{
    static const QList<TeamTemplate> templates = buildTeamTemplates();
    return templates;
}
