/*
 * Builds and arranges the controls of forms: labelled rows, captions, a text field with
 * suggestions, a role picker and a folder field. Rows watch their window's size and rearrange
 * themselves. The suggestion field filters its list on typing and focus changes and shows the
 * matches in a popup that lives in the window's overlay layer, so the field has to remove it
 * itself. The role and folder fields keep their value locally and report changes by the person
 * through a callback; setting a line edit's text from code emits no textEdited, so those paths
 * call the callback themselves.
 */
#include "ui/kit/fields.h"

#include "core/text/i18n.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/shadow.h"
#include "ui/kit/style.h"
#include "ui/kit/widgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "core/text/templates.h"

namespace {

// A form's label, help line or caption: plain text at the form's sizes in the hint or the text
// colour, restyled on every theme switch.
class FieldText : public QLabel {
public:
  FieldText(const QString &text, double size, int weight, double spacing, bool hint, QWidget *parent)
      : QLabel(text, parent), m_size(size), m_weight(weight), m_spacing(spacing), m_hint(hint) {
    setTextFormat(Qt::PlainText);
    restyle();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] { restyle(); });
  }

private:
  void restyle() {
    setFont(uiFont(m_size, m_weight, m_spacing));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_hint ? theme().hint : theme().text);
    setPalette(p);
  }
  double m_size;
  int m_weight;
  double m_spacing;
  bool m_hint;
};

} // namespace

// ---- FieldRow --------------------------------------------------------------------------

bool fieldRowBeside(int windowWidth) { return windowWidth >= 640; }

// The label is passed through tr here, so callers hand in the untranslated text, while the help
// line is shown as it comes. The first relayout may run before the row has its final window;
// showEvent repeats it.
FieldRow::FieldRow(const QString &label, QWidget *child, const QString &help, QWidget *parent) : QWidget(parent) {
  m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
  m_box->setContentsMargins(0, 0, 0, 10);
  m_box->setSpacing(0);
  m_label = new FieldText(::tr(label), 13, 400, 0, true, this);
  m_label->setWordWrap(true);
  m_box->addWidget(m_label, 0, Qt::AlignTop);
  auto *col = new QVBoxLayout;
  col->setSpacing(4);
  col->setContentsMargins(0, 0, 0, 0);
  if (child)
    col->addWidget(child);
  if (!help.isEmpty()) {
    auto *h = new FieldText(help, 11.5, 400, 0, true, this);
    h->setWordWrap(true);
    col->addWidget(h);
  }
  m_box->addLayout(col, 1);
  relayout();
}

// A dialog is usually narrower than the window behind it, so its own width would put labels above
// the controls there. A dialog without a parent is measured itself.
QWidget *FieldRow::widthWindow() const {
  QWidget *w = window();
  if (qobject_cast<QDialog *>(w) && w->parentWidget())
    return w->parentWidget()->window();
  return w;
}

// Picks the arrangement from the window's width: at 640 the label stands beside the control, at
// 639 above it. It also moves the event filter when the row has come into another window, so that
// later resizes of the right window arrive. m_watched is a QPointer, so a window destroyed
// meanwhile reads as null and is not touched.
void FieldRow::relayout() {
  QWidget *win = widthWindow();
  if (win != m_watched) {
    if (m_watched)
      m_watched->removeEventFilter(this);
    m_watched = win;
    // A row without a parent is its own window and needs no filter on itself.
    if (win && win != this)
      win->installEventFilter(this);
  }
  m_beside = fieldRowBeside(win ? win->width() : 0);
  if (m_beside) {
    m_box->setDirection(QBoxLayout::LeftToRight);
    m_label->setFixedWidth(150);
    m_label->setContentsMargins(0, 10, 12, 0);
  } else {
    m_box->setDirection(QBoxLayout::TopToBottom);
    // setFixedWidth sets both the minimum and the maximum, so both must be released, or the label
    // would stay 150 wide above the control.
    m_label->setMinimumWidth(0);
    m_label->setMaximumWidth(QWIDGETSIZE_MAX);
    m_label->setContentsMargins(0, 10, 12, 4);
  }
}

bool FieldRow::eventFilter(QObject *o, QEvent *e) {
  if (o == m_watched && e->type() == QEvent::Resize)
    relayout();
  return QWidget::eventFilter(o, e);
}

// The row is often built before it is put into its window; by the time it is shown, window()
// answers the real one.
void FieldRow::showEvent(QShowEvent *e) {
  relayout();
  QWidget::showEvent(e);
}

// ---- dec, sectionLabel -----------------------------------------------------------------

QLineEdit *dec(QLineEdit *field, const QString &hint) {
  // An empty hint is not sent through tr but clears the placeholder.
  field->setPlaceholderText(hint.isEmpty() ? QString() : ::tr(hint));
  field->setProperty("dense", true);
  field->setMinimumHeight(32);
  return field;
}

QPlainTextEdit *dec(QPlainTextEdit *field, const QString &hint) {
  field->setPlaceholderText(hint.isEmpty() ? QString() : ::tr(hint));
  field->setProperty("dense", true);
  return field;
}

QWidget *sectionLabel(const QString &text, const QList<QWidget *> &trailing, QWidget *parent) {
  auto *w = new QWidget(parent);
  auto *flow = new FlowLayout(w, 6, 6);
  flow->setContentsMargins(0, 14, 0, 8);
  // The capitals are made after translating, because the lookup needs the text as it was written.
  flow->addWidget(new FieldText(::tr(text).toUpper(), 11, 700, 0.6, true, w));
  for (QWidget *t : trailing)
    flow->addWidget(t);
  return w;
}

// ---- SuggestField ----------------------------------------------------------------------

QStringList suggestionMatches(const QStringList &suggestions, const QString &text) {
  // Both sides are compared in lower case. For the text "ab" the suggestions "AB", "Abc" and "xab"
  // give "Abc" and "xab": "AB" is left out since it would offer what already stands in the field.
  const QString q = text.toLower();
  if (q.isEmpty())
    return suggestions;
  QStringList out;
  for (const QString &s : suggestions) {
    const QString l = s.toLower();
    if (l.contains(q) && l != q)
      out.append(s);
  }
  return out;
}

namespace {
// Room on each side of the popup's card in which its shadow is painted; the widget is larger than
// the visible card by this much, so positions and sizes must allow for it.
constexpr int kPopupMargin = 12;
}

// The floating list of a SuggestField. It is created without a parent and gets one when refresh
// hands it to the overlay layer; the rows report a click back to the field through pick.
class SuggestPopup : public QWidget {
public:
  SuggestPopup(SuggestField *field, const QStringList &items, const QString &current)
      : QWidget(nullptr), m_field(field) {
    const bool dark = themeIsDark();
    const SuggestPopupStyle st = suggestPopupStyle(dark);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto *col = new QWidget;
    col->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(0);
    GlassDropdownItemWidget::Look look;
    look.dark = dark;
    look.fontSize = 12;
    look.iconSize = 14;
    look.accent = st.accent;
    look.textColor = st.text;
    look.mutedColor = st.muted;
    look.oneLine = true;
    for (const QString &s : items) {
      GlassDropdownItem it;
      it.value = s;
      // The row shows the readable form, but the value, the comparison with the current text and
      // the click all use the suggestion itself.
      it.label = shownName(s);
      // The popup is not a child of the field, so the row's callback checks that the field still
      // exists.
      QPointer<SuggestField> f(field);
      auto *row = new GlassDropdownItemWidget(it, s == current, look, [f, s] {
        if (f)
          f->pick(s);
      }, col);
      // The field keeps the keys while its suggestions show; a click on a row must not take them.
      row->setFocusPolicy(Qt::NoFocus);
      m_rows.append(row);
      v->addWidget(row);
    }
    scroll->setWidget(col);
    auto *l = new QVBoxLayout(this);
    // One pixel more than the shadow's margin keeps the rows off the card's border.
    l->setContentsMargins(kPopupMargin + 1, kPopupMargin + 1, kPopupMargin + 1, kPopupMargin + 1);
    l->addWidget(scroll);
  }
  // Height of the list without its border: the column's margins of 4 above and 4 below, plus what
  // each row needs at this width. Three rows of 30 give 98.
  int contentHeight(int width) const {
    int h = 8;
    for (auto *r : m_rows)
      h += r->heightForWidth(width);
    return h;
  }
  QList<GlassDropdownItemWidget *> rows() const { return m_rows; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SuggestPopupStyle st = suggestPopupStyle(themeIsDark());
    const QRectF card = QRectF(rect()).adjusted(kPopupMargin, kPopupMargin, -kPopupMargin, -kPopupMargin);
    paintSoftShadow(p, card, 10, 14, QPointF(0, 6), st.shadow);
    p.setPen(QPen(st.border, st.borderWidth));
    p.setBrush(st.background);
    p.drawRoundedRect(card, 10, 10);
  }

private:
  QPointer<SuggestField> m_field;
  QList<GlassDropdownItemWidget *> m_rows;
};

// Listens to textEdited and not textChanged, so text set from code neither opens the list nor
// reaches the callback. The list is refreshed before the callback runs.
SuggestField::SuggestField(const QStringList &suggestions, const QString &hint,
                           std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), m_suggestions(suggestions), m_onChanged(std::move(onChanged)) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  m_edit = dec(new QLineEdit(this), hint);
  l->addWidget(m_edit);
  m_edit->installEventFilter(this);
  connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &t) {
    refresh();
    if (m_onChanged)
      m_onChanged(t);
  });
}

// The popup belongs to the overlay layer and would otherwise outlive the field. If the layer has
// already destroyed it, the QPointer is null and nothing is deleted twice.
SuggestField::~SuggestField() { closePopup(); }

QWidget *SuggestField::popup() const { return m_popup; }

// Without the focus the new list is just stored; the next FocusIn shows it.
void SuggestField::setSuggestions(const QStringList &s) {
  m_suggestions = s;
  if (m_edit->hasFocus())
    refresh();
}

void SuggestField::closePopup() {
  if (m_popup)
    delete m_popup.data();
  m_shown.clear();
}

// Brings the popup in line with the text, the suggestions and the focus: it is closed when there
// is nothing to offer or the focus is elsewhere, left alone when it already offers the same
// matches, and otherwise built anew.
void SuggestField::refresh() {
  const QStringList matches = suggestionMatches(m_suggestions, m_edit->text());
  if (!m_edit->hasFocus() || matches.isEmpty()) {
    closePopup();
    return;
  }
  // Keeping an unchanged list spares rebuilding it and preserves how far it was scrolled.
  if (m_popup && matches == m_shown)
    return;
  closePopup();
  // Must come after closePopup, which clears m_shown.
  m_shown = matches;
  OverlayLayer *layer = OverlayLayer::of(this);
  auto *pop = new SuggestPopup(this, matches, m_edit->text());
  m_popup = pop;
  const QRect field = layer->mapFromWidget(m_edit, m_edit->rect());
  // A field that has no width yet gets a list 360 wide.
  const int w = field.width() > 0 ? field.width() : 360;
  // The 2 is the border on both sides, taken off the width for the rows and added to the height.
  // Three rows of 30 give 98 + 2 = 100; a longer list stops at 280 and scrolls.
  const int h = std::min(280, pop->contentHeight(w - 2) + 2);
  // QRect::bottom() is the last row inside the field, hence the + 1; 4 is the gap. A field at y
  // 100 and 32 high has bottom 131, so the popup starts at 131 + 1 + 4 - 12 = 124 and its visible
  // card at 136.
  pop->setGeometry(field.left() - kPopupMargin, field.bottom() + 1 + 4 - kPopupMargin, w + 2 * kPopupMargin,
                   h + 2 * kPopupMargin);
  // Non-modal, so clicks beside the list still reach the field and the form.
  layer->addEntry(pop, false);
}

void SuggestField::pick(const QString &suggestion) {
  m_edit->setText(suggestion);
  m_edit->setCursorPosition(int(suggestion.size()));
  closePopup();
  if (m_onChanged)
    m_onChanged(suggestion);
}

// Only observes the edit's focus; the events still go on to the edit, which needs them for its
// caret.
bool SuggestField::eventFilter(QObject *o, QEvent *e) {
  if (o == m_edit) {
    if (e->type() == QEvent::FocusIn)
      refresh();
    else if (e->type() == QEvent::FocusOut)
      closePopup();
  }
  return QWidget::eventFilter(o, e);
}

// ---- RoleField -------------------------------------------------------------------------

QString RoleField::customMarker() { return QString(QChar(0)) + QStringLiteral("custom"); }

// Text that names no preset starts in the free-text face, so an existing custom role can be edited
// at once. Blank text starts with the preset list and nothing selected.
RoleField::RoleField(const QString &initial, std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), m_text(initial), m_onChanged(std::move(onChanged)) {
  const QString t = initial.trimmed();
  m_typing = !t.isEmpty() && !rolePresetOf(initial).has_value();
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// Changes the face only: m_text stays and no callback runs. A custom text that matches no preset
// then shows as no selection.
void RoleField::showPresets() {
  m_typing = false;
  rebuild();
}

// The marker switches to the free-text face without changing the role or telling the form, so the
// name of the preset chosen before stands in the edit as a starting point. Any other value becomes
// the role, and m_text is set before the callback so that text() already answers it there.
void RoleField::choose(const QString &value) {
  if (value == customMarker()) {
    m_typing = true;
    rebuild();
    return;
  }
  m_text = value;
  if (m_onChanged)
    m_onChanged(m_text);
  rebuild();
}

// Replaces the whole face, list or free text, according to m_typing and m_text. Whoever changes
// either of them in a way the other face must show has to call this afterwards.
void RoleField::rebuild() {
  if (m_holder) {
    // The old face may be running the very callback that asked for this rebuild.
    layout()->removeWidget(m_holder);
    m_holder->hide();
    m_holder->deleteLater();
  }
  m_holder = new QWidget(this);
  // Both belonged to the old holder; exactly one is set again below, so pick() and lineEdit()
  // answer null for the face that is not shown.
  m_pick = nullptr;
  m_edit = nullptr;
  auto *h = new QHBoxLayout(m_holder);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  if (m_typing) {
    m_edit = dec(new QLineEdit(m_text, m_holder), QStringLiteral("Custom role"));
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &t) {
      m_text = t;
      if (m_onChanged)
        m_onChanged(t);
    });
    h->addWidget(m_edit, 1);
    auto *presets = new AppButton(QString(), [] { return AppButtons::themeText(); }, m_holder);
    presets->setIconName(QStringLiteral("list"));
    presets->setFixedSize(34, 34);
    presets->setToolTip(::tr(QStringLiteral("Preset roles")));
    connect(presets, &QAbstractButton::clicked, this, [this] { showPresets(); });
    h->addWidget(presets);
    // Takes the focus just when there is something to type, as after choosing the custom entry
    // with no role set. The constructor starts typing only with text that is not blank, so
    // building a form does not move the focus here.
    if (m_text.trimmed().isEmpty())
      m_edit->setFocus();
  } else {
    QList<PickItem> items;
    QVariantList dividers;
    // Lets only the first preset of the software category add a divider, however many follow.
    bool sawSoftware = false;
    for (const RolePreset &p : rolePresets()) {
      QString label = ::tr(p.label) + QStringLiteral("  ·  ") + p.name;
      if (p.isReviewer)
        label += ::tr(QStringLiteral("  (reviewer)"));
      items.append({p.name, label});
      if (!sawSoftware && p.category == QLatin1String("software")) {
        dividers.append(p.name);
        sawSoftware = true;
      }
    }
    items.append({customMarker(), ::tr(QStringLiteral("Custom role…"))});
    dividers.append(customMarker());
    const auto preset = rolePresetOf(m_text);
    // An invalid QVariant stands for no selection.
    const QVariant value = preset ? QVariant(preset->name) : QVariant();
    m_pick = new Pick(
        value, items, [this](const QVariant &v) { choose(v.toString()); }, ::tr(QStringLiteral("Role")), dividers,
        [](const QVariant &v) -> std::optional<QString> {
          // Gives the short label without the name and reviewer note that the list entries carry;
          // a value that is no preset is translated as it stands.
          const auto p = rolePresetOf(v.toString());
          return p ? ::tr(p->label) : ::tr(v.toString());
        });
    QWidget *box = boxed(m_pick, m_holder);
    if (preset) {
      QString tip = preset->name + QLatin1Char('\n') + ::tr(preset->description);
      if (preset->isReviewer)
        tip += ::tr(QStringLiteral(" · approves the others"));
      box->setToolTip(tip);
    }
    h->addWidget(box, 1);
  }
  layout()->addWidget(m_holder);
}

// ---- DirField --------------------------------------------------------------------------

DirField::DirField(bool localMode, std::function<void()> onChanged,
                   std::function<std::optional<QString>(QWidget *)> pickFolder, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_pick(std::move(pickFolder)) {
  // Without local mode no button is made and chooseButton() answers null.
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  m_edit = dec(new QLineEdit(this), QStringLiteral("/absolute/path/to/project (created if missing)"));
  connect(m_edit, &QLineEdit::textEdited, this, [this] {
    if (m_onChanged)
      m_onChanged();
  });
  l->addWidget(m_edit, 1);
  if (localMode) {
    m_choose = new AppButton(::tr(QStringLiteral("Choose…")), [] {
      ButtonStyle s = AppButtons::themeOutlined();
      s.padding = QMargins(12, 6, 14, 6);
      s.fontSize = 13;
      return s;
    }, this);
    m_choose->setIconName(QStringLiteral("folder"));
    connect(m_choose, &QAbstractButton::clicked, this, [this] { choose(); });
    l->addWidget(m_choose);
  }
}

// Blocks in the dialog's own event loop until it is closed. The check for an empty selection
// guards first() below, which needs a list with an entry.
std::optional<QString> DirField::defaultPicker(QWidget *parent) {
  QFileDialog dlg(parent ? parent->window() : nullptr);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  dlg.setLabelText(QFileDialog::Accept, ::tr(QStringLiteral("Pick a folder")));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
    return std::nullopt;
  return QFileInfo(dlg.selectedFiles().first()).absoluteFilePath();
}

void DirField::choose() {
  QPointer<DirField> self(this);
  const auto picked = m_pick ? m_pick(this) : defaultPicker(this);
  // The picker waits for the person; the form may have closed meanwhile.
  if (!self || !picked)
    return;
  m_edit->setText(*picked);
  // setText emitted no textEdited, so the form is told here.
  if (m_onChanged)
    m_onChanged();
}

// QLineEdit::setText drops the undo history and moves the caret to the end even for equal text,
// hence the comparison.
void setTextKeeping(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// setPlainText likewise resets the undo history and the caret, so equal text is not written.
void setTextKeeping(QPlainTextEdit *edit, const QString &text)
{
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}
