/*
 * Builds the rows for CLI, model source, provider, model and effort once, then only updates them.
 * Each update goes through apply(): it makes a plan from the owner's values and the controller's
 * lists, and shows, hides and fills the rows from it. A pick stores nothing in m_values; it calls
 * the owner's callback, and the owner hands the new value back with setValues(). PickLineLayout
 * decides whether a Manage button stands beside its pick or under it.
 */
#include "ui/teams/fields/model_fields.h"

#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "ui/kit/fields.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"
#include "ui/teams/fields/field_note.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Returns the widget and hands its layout out through `out`, so the caller can fill the column.
QWidget *column(QWidget *parent, QVBoxLayout **out) {
  auto *w = new QWidget(parent);
  auto *l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  *out = l;
  return w;
}

AppButton *manageButton(const QString &text, const std::function<void()> &run, QWidget *parent) {
  // Compact, so that the pick keeps most of the row.
  auto *b = new AppButton(::tr(text), [] {
    ButtonStyle s = AppButtons::themeOutlined();
    s.fontSize = 12.5;
    s.letterSpacing = 0.2;
    s.padding = {10, 6, 10, 6};
    return s;
  }, parent);
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The lambda keeps its own copy of run, so the caller's function object may go away.
  QObject::connect(b, &QAbstractButton::clicked, b, [run] {
    if (run)
      run();
  });
  return b;
}

// The boxed pick (or the text that stands in for it) with its Manage button beside it while
// the pick's longest label fits there whole; otherwise the button goes under the pick, so a
// label is cut only when the line is narrower than the label itself.
class PickLineLayout : public QLayout {
public:
  PickLineLayout(QWidget *parent, QWidget *box, Pick *pick) : QLayout(parent), m_box(box), m_pick(pick) {
    setContentsMargins(0, 0, 0, 0);
  }
  // A layout owns its items but not the widgets in them; those belong to their parent widget.
  ~PickLineLayout() override { qDeleteAll(m_items); }
  // Every item but the last given as trailing shares the lead's place; one of them shows at a time.
  void addTrailing(QWidget *w) {
    // addWidget() appends through addItem(), and trailItem() takes the last item. Call this after
    // all other widgets are added, or a later one would be taken for the button.
    addWidget(w);
    m_hasTrailing = true;
  }
  void addItem(QLayoutItem *item) override { m_items.append(item); }
  int count() const override { return int(m_items.size()); }
  // value() gives null past the end, which Qt relies on when it walks a layout's items.
  QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem *takeAt(int i) override {
    if (i < 0 || i >= m_items.size())
      return nullptr;
    // Tested before the removal, while the index and size still match. Left set, the flag would
    // turn the last lead item into the trailing one.
    if (m_hasTrailing && i == m_items.size() - 1)
      m_hasTrailing = false;
    return m_items.takeAt(i);
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of arrange(): it computes the height and moves nothing.
  int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
  QSize sizeHint() const override {
    QLayoutItem *lead = leadItem(), *trail = trailItem();
    const int lw = lead ? std::max(leadNeed(lead), lead->sizeHint().width()) : 0;
    const int tw = trail ? trail->sizeHint().width() : 0;
    // Wide enough for both on one line: a lead of 180 and a button of 120 ask for 180 + 120 + 8 =
    // 308, exactly where beside() turns true.
    const int w = lw + tw + (lead && trail ? kGap : 0);
    return {w, heightForWidth(w)};
  }
  QSize minimumSize() const override {
    QLayoutItem *lead = leadItem(), *trail = trailItem();
    // The minimum counts on stacking, so the wider of the two decides, not their sum. The lead may
    // shrink to its minimum while the button keeps its preferred width.
    const int w = std::max(lead ? lead->minimumSize().width() : 0, trail ? trail->sizeHint().width() : 0);
    return {w, heightForWidth(w)};
  }
  void setGeometry(const QRect &r) override {
    QLayout::setGeometry(r);
    arrange(r, true);
  }
  // Whether the Manage button stands beside the pick at this width.
  bool beside(int w) const {
    QLayoutItem *lead = leadItem(), *trail = trailItem();
    // An exact fit counts as beside: with needs of 180 and 120 the button is beside at 308 and
    // under at 307. A missing lead or button also counts as beside, so arrange() stacks only when
    // both exist.
    return !lead || !trail || leadNeed(lead) + kGap + trail->sizeHint().width() <= w;
  }

private:
  static constexpr int kGap = 8;
  QLayoutItem *leadItem() const {
    const int n = int(m_items.size()) - (m_hasTrailing ? 1 : 0);
    for (int i = 0; i < n; ++i)
      if (!m_items.at(i)->isEmpty())
        return m_items.at(i);
    return nullptr;
  }
  // A hidden button counts as none and takes no room.
  QLayoutItem *trailItem() const {
    QLayoutItem *t = m_hasTrailing ? m_items.constLast() : nullptr;
    return t && !t->isEmpty() ? t : nullptr;
  }
  // The pick's box asks for its longest label; the stand-in text for its own width.
  int leadNeed(QLayoutItem *lead) const {
    if (lead->widget() != m_box || !m_box->layout())
      return lead->sizeHint().width();
    const QMargins m = m_box->layout()->contentsMargins();
    // The box's margins surround the pick, so they add to the width of the longest label.
    return m_pick->wholeWidth() + m.left() + m.right();
  }
  // Wrapped notes get taller as the line narrows, so their height depends on the width given.
  static int heightAt(QLayoutItem *item, int w) {
    return item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
  }
  // Measures and places in one routine, so that the height promised by heightForWidth() matches
  // what setGeometry() uses. Returns the height needed at the width of r; items move only when
  // `place` is set.
  int arrange(const QRect &r, bool place) const {
    QLayoutItem *lead = leadItem(), *trail = trailItem();
    if (!lead && !trail)
      return 0;
    // Without a button the size is invalid, with a height of -1, so the lead's height wins in the
    // maximum below.
    const QSize ts = trail ? trail->sizeHint() : QSize();
    if (beside(r.width())) {
      // The lead takes all the width the button and gap leave, cut off at 0 for very narrow lines.
      const int lw = std::max(0, r.width() - (trail ? ts.width() + kGap : 0));
      const int lh = lead ? heightAt(lead, lw) : 0;
      const int h = std::max(lh, ts.height());
      if (place) {
        if (lead)
          lead->setGeometry(QRect(r.x(), r.y() + (h - lh) / 2, lw, lh));
        if (trail)
          trail->setGeometry(QRect(r.right() + 1 - ts.width(), r.y() + (h - ts.height()) / 2, ts.width(), ts.height()));
      }
      return h;
    }
    // Both items exist here, because beside() is true when either is missing.
    const int lh = heightAt(lead, r.width());
    if (place) {
      lead->setGeometry(QRect(r.x(), r.y(), r.width(), lh));
      trail->setGeometry(QRect(r.x(), r.y() + lh + kGap / 2, std::min(ts.width(), r.width()), ts.height()));
    }
    // Stacked, half the gap separates them: a lead 30 high and a button 28 high need 30 + 4 + 28 =
    // 62.
    return lh + kGap / 2 + ts.height();
  }

  QList<QLayoutItem *> m_items;
  QWidget *m_box;
  Pick *m_pick;
  bool m_hasTrailing = false;
};

// `empty` and `manage` may be null. The box goes out through `box`, because apply() later shows or
// hides it apart from the line.
QWidget *pickLine(QWidget *parent, QWidget **box, Pick *pick, FieldNote *empty, AppButton *manage) {
  auto *line = new QWidget(parent);
  *box = boxed(pick, line);
  auto *l = new PickLineLayout(line, *box, pick);
  l->addWidget(*box);
  if (empty)
    l->addWidget(empty);
  // Added last, as addTrailing() requires.
  if (manage)
    l->addTrailing(manage);
  return line;
}

QString toText(const QVariant &v) { return v.toString(); }
} // namespace

ModelFields::ModelFields(AppController *app, ModelFieldsCallbacks callbacks, bool locked, QWidget *parent)
    : QWidget(parent), m_app(app), m_callbacks(std::move(callbacks)), m_locked(locked) {
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  const bool unlocked = !m_locked;

  // CLI
  {
    QVBoxLayout *col;
    QWidget *c = column(this, &col);
    std::function<void(const QVariant &)> onCli;
    // When locked or without a callback the function stays empty, so the pick has nothing to
    // report to.
    if (unlocked && m_callbacks.onCli)
      onCli = [this](const QVariant &v) { m_callbacks.onCli(toText(v)); };
    m_cliPick = new Pick(QString(), {}, onCli);
    m_noCli = new FieldNote(::tr(QStringLiteral("No agent CLI configured")), 13, c);
    if (unlocked && m_callbacks.onManageClis)
      m_manageClis = manageButton(QStringLiteral("Manage CLIs…"), m_callbacks.onManageClis, c);
    col->addWidget(pickLine(c, &m_cliBox, m_cliPick, m_noCli, m_manageClis));
    m_cliHelp = new FieldNote({}, 11.5, c);
    col->addWidget(m_cliHelp);
    m_cliRow = new FieldRow(QStringLiteral("CLI"), c, {}, this);
    l->addWidget(m_cliRow);
  }
  // Model source (Claude) and Provider (API) share the "Manage providers…" action.
  {
    QVBoxLayout *col;
    QWidget *c = column(this, &col);
    std::function<void(const QVariant &)> onSource;
    // This pick and the Provider pick report through the same callback and show the same
    // providerId; the plan decides which row is visible.
    if (unlocked && m_callbacks.onProvider)
      onSource = [this](const QVariant &v) { m_callbacks.onProvider(toText(v)); };
    m_sourcePick = new Pick(QString(), {}, onSource);
    if (unlocked && m_callbacks.onManageProviders)
      m_manageSource = manageButton(QStringLiteral("Manage providers…"), m_callbacks.onManageProviders, c);
    col->addWidget(pickLine(c, &m_sourceBox, m_sourcePick, nullptr, m_manageSource));
    m_sourceHelp = new FieldNote({}, 11.5, c);
    col->addWidget(m_sourceHelp);
    m_sourceRow = new FieldRow(QStringLiteral("Model source"), c, {}, this);
    l->addWidget(m_sourceRow);
  }
  {
    QVBoxLayout *col;
    QWidget *c = column(this, &col);
    std::function<void(const QVariant &)> onProvider;
    if (unlocked && m_callbacks.onProvider)
      onProvider = [this](const QVariant &v) { m_callbacks.onProvider(toText(v)); };
    m_providerPick = new Pick(QString(), {}, onProvider);
    m_noProvider = new FieldNote(::tr(QStringLiteral("No API provider yet")), 13, c);
    if (unlocked && m_callbacks.onManageProviders)
      m_manageProvider = manageButton(QStringLiteral("Manage providers…"), m_callbacks.onManageProviders, c);
    col->addWidget(pickLine(c, &m_providerBox, m_providerPick, m_noProvider, m_manageProvider));
    m_providerRow = new FieldRow(QStringLiteral("Provider"), c, {}, this);
    l->addWidget(m_providerRow);
  }
  // Model
  {
    QVBoxLayout *col;
    QWidget *c = column(this, &col);
    m_model = new SuggestField({}, QStringLiteral("default"), {}, c);
    col->addWidget(m_model);
    m_modelHelp = new FieldNote({}, 11.5, c);
    col->addWidget(m_modelHelp);
    m_modelRow = new FieldRow(QStringLiteral("Model"), c, {}, this);
    l->addWidget(m_modelRow);
  }
  // Effort: stays open when locked; it belongs to the running agent, not to how it was started.
  {
    QVBoxLayout *col;
    QWidget *c = column(this, &col);
    std::function<void(const QVariant &)> onEffort;
    // Tests only the callback, not `unlocked`, unlike the picks above.
    if (m_callbacks.onEffort)
      onEffort = [this](const QVariant &v) { m_callbacks.onEffort(toText(v)); };
    m_effortPick = new Pick(QString(), {}, onEffort);
    m_noEffort = new FieldNote(::tr(QStringLiteral("not available for this agent")), 13, c);
    col->addWidget(pickLine(c, &m_effortBox, m_effortPick, m_noEffort, nullptr));
    m_effortRow = new FieldRow(QStringLiteral("Effort"), c, {}, this);
    l->addWidget(m_effortRow);
  }

  // Without a controller the rows still work, on empty lists. With `this` as context the
  // connection ends with the widget.
  if (m_app)
    connect(m_app, &AppController::changed, this, [this](Changes what) {
      if (what & Change::Registries)
        refresh();
    });
  // Fills the rows from the default ModelFieldsValues, so the plan and the widgets agree before
  // the owner's first setValues().
  apply();
}

QLineEdit *ModelFields::modelEdit() const { return m_model->lineEdit(); }

// Goes by the plan instead of isVisible(), which would be false until the dialog is shown. Still
// null when no button was made, as in a locked form.
AppButton *ModelFields::manageProvidersButton() const {
  if (m_plan.sourceRow)
    return m_manageSource;
  if (m_plan.providerRow)
    return m_manageProvider;
  return nullptr;
}

void ModelFields::setValues(const ModelFieldsValues &values) {
  m_values = values;
  apply();
}

void ModelFields::refresh() { apply(); }

ModelFieldsInput ModelFields::input() const {
  ModelFieldsInput in;
  in.agentType = m_values.agentType;
  in.effort = m_values.effort;
  in.providerId = m_values.providerId;
  in.cliId = m_values.cliId;
  in.locked = m_locked;
  // These flags say only whether a callback was given, and they are passed even when locked. An
  // empty lambda therefore counts as present.
  in.hasOnProvider = bool(m_callbacks.onProvider);
  in.hasOnCli = bool(m_callbacks.onCli);
  in.hasManageProviders = bool(m_callbacks.onManageProviders);
  in.hasManageClis = bool(m_callbacks.onManageClis);
  return in;
}

void ModelFields::apply() {
  static const QList<ApiProvider> noProviders;
  static const QList<CliProfile> noClis;
  // Computed first, since everything below reads m_plan. The static empty lists stand in when
  // there is no controller.
  m_plan = planModelFields(input(), m_app ? m_app->providers() : noProviders, m_app ? m_app->clis() : noClis);

  // Rows are hidden, never removed: a focused control that disappears hands the focus to the
  // model field, which every type shows.
  auto showRow = [this](FieldRow *row, bool on) {
    // The focus has to move before the row hides, or Qt would choose the next widget itself. With
    // no focused widget isAncestorOf() gets null and returns false.
    if (!on && row->isAncestorOf(QApplication::focusWidget()))
      m_model->lineEdit()->setFocus(Qt::OtherFocusReason);
    row->setVisible(on);
  };

  showRow(m_cliRow, m_plan.cliRow);
  // The new items go in before the value, so the value is set against the current choices.
  m_cliPick->setItems(m_plan.cliItems);
  m_cliPick->setValue(m_values.cliId);
  m_cliBox->setVisible(!m_plan.cliItems.isEmpty());
  m_noCli->setVisible(m_plan.cliItems.isEmpty());
  m_cliHelp->setShown(m_plan.cliHelp);

  showRow(m_sourceRow, m_plan.sourceRow);
  m_sourcePick->setItems(m_plan.sourceItems);
  m_sourcePick->setValue(m_values.providerId);
  m_sourceHelp->setShown(m_plan.sourceHelp);

  showRow(m_providerRow, m_plan.providerRow);
  m_providerPick->setItems(m_plan.providerItems);
  m_providerPick->setValue(m_values.providerId);
  m_providerBox->setVisible(!m_plan.providerItems.isEmpty());
  m_noProvider->setVisible(m_plan.providerItems.isEmpty());

  // Only suggestions, placeholder and help change here; the typed model text is never touched.
  m_model->setSuggestions(m_plan.suggestions);
  const QString hint = ::tr(m_plan.modelHint);
  if (m_model->lineEdit()->placeholderText() != hint)
    m_model->lineEdit()->setPlaceholderText(hint);
  m_modelHelp->setShown(m_plan.modelHelp);

  const bool hasEffort = !m_plan.effortItems.isEmpty();
  // The effort row itself stays, and only its box gives way to the "not available" text. showRow()
  // is not used for it, so the focus is handed over here.
  if (!hasEffort && m_effortBox->isAncestorOf(QApplication::focusWidget()))
    m_model->lineEdit()->setFocus(Qt::OtherFocusReason);
  m_effortPick->setItems(m_plan.effortItems);
  m_effortPick->setValue(m_values.effort);
  m_effortBox->setVisible(hasEffort);
  m_noEffort->setVisible(!hasEffort);
}
