/*
 * Builds the notebook page: a row of filters, a status label and a list view of cards.
 * NotebookCards exposes the state's listed ids as rows and resets wholesale on itemsChanged.
 * CardDelegate paints each card, asking CardPictures for the question's picture, and the viewport
 * repaints whenever ready() fires. The filter widgets feed applyFilters(), which hands a Listing
 * to NotebookState; the state's signals then refill the subject and tag choices and update the
 * counts. Export and import run on the jobs runner behind a progress window, while edits, removals
 * and reviews go through dialogs that call back into the state.
 */
#include "client/gui/pages/notebook/frmnotebook.h"

#include "client/core/notebook/notebookstate.h"
#include "client/core/pagerequests.h"
#include "client/gui/pages/notebook/cardpictures.h"
#include "client/gui/pages/notebook/reviewdialog.h"
#include "client/gui/pages/notebook/sheetdialog.h"
#include "client/gui/widgets/jobprogress.h"
#include "client/gui/widgets/messages.h"
#include "client/gui/widgets/notebookreasons.h"
#include "common/theme/darktheme.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace gui {

namespace {

// Fixed for every card, which is what lets the list view use uniform item sizes.
constexpr int CardHeight = 210;
constexpr int CardMargin = 8;
constexpr int InfoWidth = 250;
const QString ExportSuffix = QStringLiteral("pmnb");

// Starts above Qt::UserRole so it never collides with Qt's built-in roles.
enum Role { IdRole = Qt::UserRole + 1 };

// When the item comes up for review, as its card says it.
QString dueText(const notebook::Item &item, std::int64_t now)
{
    if (notebook::mastered(item.memory))
        return QStringLiteral("已掌握");
    // At or past due: an item never reviewed gets the new-question text, any other the due-today
    // text.
    if (item.due <= now)
        return item.reviews == 0 ? QStringLiteral("新题 · 待复习") : QStringLiteral("今日到期");
    // Days are rounded up, with times in seconds: due 1 s after now gives (1 + 86399) / 86400 = 1
    // day, exactly 86400 s gives 1, and 86401 s gives 2.
    const std::int64_t days = (item.due - now + 86399) / 86400;
    return QStringLiteral("%1天后复习").arg(days);
}

QString tagsText(const QStringList &tags)
{
    QStringList marked;
    // Each tag gets a leading '#' and the tags are joined by spaces. An empty list gives an empty
    // string, which drawInfo's line() skips.
    for (const QString &tag : tags)
        marked << QStringLiteral("#") + tag;
    return marked.join(' ');
}

} // namespace

// The listing's rows: each the id of an item, read when its card is drawn.
class NotebookCards : public QAbstractListModel {
public:
    explicit NotebookCards(notebook::NotebookState &state, QObject *parent)
        : QAbstractListModel(parent)
        , m_state(state)
    {
        // Nothing is copied between begin and end: rows are read live from the state, so the reset
        // only makes the views ask again. It also clears their selection and current index.
        connect(&state, &notebook::NotebookState::itemsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : int(m_state.listed().size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Guards rows the view may still ask about after the listing has shrunk.
        if (!index.isValid() || std::size_t(index.row()) >= m_state.listed().size())
            return {};
        if (role == IdRole)
            return qlonglong(m_state.listed()[std::size_t(index.row())]);
        // Display and accessible text are the paper name and the question text, on two lines.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            const notebook::Item *item = m_state.listedItem(std::size_t(index.row()));
            // listedItem can return null, and then the text is empty.
            return item ? item->paper + '\n' + item->text() : QString();
        }
        return {};
    }

    notebook::NotebookState &state() const { return m_state; }

private:
    notebook::NotebookState &m_state;
};

namespace {

// A card: the question drawn on the left as it stands on its page, its paper, subject, tags, note
// and when it is due on the right.
class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(notebook::NotebookState &state, CardPictures &pictures, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_state(state)
        , m_pictures(pictures)
    {
    }

    // As wide as the view's row and always CardHeight tall; the index is ignored, so laying out
    // reads no item.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), CardHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const notebook::Item *item = m_state.listedItem(std::size_t(index.row()));
        // Insets the card by 8 px at the sides and 4 px at the top and bottom, so neighbouring
        // cards stand 8 px apart.
        const QRect card = option.rect.adjusted(CardMargin, CardMargin / 2, -CardMargin, -CardMargin / 2);
        const bool chosen = option.state & QStyle::State_Selected;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(chosen ? theme::colour::accent : theme::colour::line);
        painter->setBrush(chosen ? theme::colour::activeSelection : theme::colour::panel);
        // The half-pixel inset keeps the 1 px antialiased border inside the card rectangle.
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (item) {
            // Worked example for an 800 px card: the picture area is 800 - 250 - 24 = 526 px wide.
            // The info column starts 16 px past its inclusive right edge, at card.left() + 549,
            // and its 250 px end at card.left() + 798.
            const QRect pictureArea(card.left() + 8, card.top() + 8, card.width() - InfoWidth - 24, card.height() - 16);
            // The pixel ratio comes from the device being painted, so the picture is drawn at
            // device resolution; the ratio is also part of the picture's cache key.
            drawQuestion(*painter, *item, pictureArea, painter->device()->devicePixelRatioF());
            drawInfo(*painter, *item, QRect(pictureArea.right() + 16, card.top() + 10, InfoWidth, card.height() - 20));
        }
        painter->restore();
    }

private:
    void drawQuestion(QPainter &painter, const notebook::Item &item, const QRect &area, double pixelRatio) const
    {
        // Called on every paint. For a picture still drawing, this refreshes its askedAt, so the
        // sweep never cancels a visible card; on a miss it starts the draw.
        const CardPictures::Picture picture = m_pictures.picture(item.question, area.width(), pixelRatio);
        painter.fillRect(area, Qt::white);
        if (picture.state == CardPictures::Picture::State::Unreadable) {
            painter.setPen(theme::colour::mutedInk);
            painter.drawText(area, Qt::AlignCenter, QStringLiteral("题目的试卷无法读取"));
            return;
        }
        if (picture.state == CardPictures::Picture::State::Drawing) {
            // Until its picture is drawn, the card shows the question's words.
            painter.setPen(theme::colour::mutedInk);
            // Placeholder while drawing: the question's words, wrapped and inset 8 px.
            painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text());
            return;
        }
        painter.save();
        // The clip keeps an image taller than the area from spilling into the card below.
        painter.setClipRect(area);
        painter.drawImage(area.topLeft(), picture.image);
        painter.restore();
        // Compares the height in logical pixels. For example, an 800 px image at ratio 2 is 400
        // logical pixels, which is taller than a 186 px area, so the fade is drawn.
        if (picture.image.height() / picture.image.devicePixelRatio() > area.height()) {
            // More below: a fade says the question goes on.
            QLinearGradient fade(0, area.bottom() - 24, 0, area.bottom());
            fade.setColorAt(0, QColor(255, 255, 255, 0));
            fade.setColorAt(1, QColor(255, 255, 255, 255));
            painter.fillRect(QRect(area.left(), area.bottom() - 24, area.width(), 25), fade);
        }
    }

    // Line by line from the top, the due line at the bottom; the painter is saved by the caller.
    void drawInfo(QPainter &painter, const notebook::Item &item, const QRect &area) const
    {
        // The bold font is derived from the painter's current font, so both follow the view's
        // font.
        const QFont plain = painter.font();
        QFont bold = plain;
        bold.setBold(true);
        int y = area.top();
        // Draws one elided line at y and moves y down by the font height plus 4 px. Empty text
        // draws nothing and leaves y where it is.
        auto line = [&](const QString &text, const QColor &colour, const QFont &font) {
            if (text.isEmpty())
                return;
            const QFontMetrics metrics(font);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRect(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(text, Qt::ElideRight, area.width()));
            y += metrics.height() + 4;
        };
        line(item.paper, theme::colour::ink, bold);
        line(item.category, theme::colour::dimInk, plain);
        line(tagsText(item.tags), theme::colour::accentLight, plain);
        line(item.note, theme::colour::dimInk, plain);
        // Highlighted only when due at or before now and not yet mastered; mastered items show the
        // mastered text in the dim colour.
        const bool due = item.due <= m_state.now() && !notebook::mastered(item.memory);
        // The due line is placed against the bottom of the area, whatever number of lines came
        // above it.
        y = area.bottom() - QFontMetrics(bold).height();
        // For example, 3 reviews append the review-count suffix with 3; zero reviews append
        // nothing.
        line(
            dueText(item, m_state.now()) + (item.reviews ? QStringLiteral(" · 复习%1次").arg(item.reviews) : QString()),
            due ? theme::colour::accentLight : theme::colour::dimInk, bold);
    }

    notebook::NotebookState &m_state;
    CardPictures &m_pictures;
};

} // namespace

TuFrmNotebook::TuFrmNotebook(notebook::NotebookState &state, core::PageRequests &requests, jobs::Runner &runner,
    QString recognitionFolder, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_requests(requests)
    , m_runner(runner)
    , m_recognitionFolder(std::move(recognitionFolder))
    , m_model(new NotebookCards(state, this))
    , m_pictures(new CardPictures(runner, state.places(), this))
    , m_edtFind(new QLineEdit(this))
    , m_cbSubject(new QComboBox(this))
    , m_cbTag(new QComboBox(this))
    , m_cbOrder(new QComboBox(this))
    , m_chkDueOnly(new QCheckBox(QStringLiteral("只看到期"), this))
    , m_btnReview(new QPushButton(this))
    , m_lblState(new QLabel(this))
    , m_lvCards(new QListView(this))
{
    setObjectName("frmNotebook");
    QHBoxLayout *filters = buildFilters();

    m_lvCards->setObjectName("lvNotebookCards");
    m_lvCards->setModel(m_model);
    // The delegate is parented to the list view, so it is deleted with it.
    m_lvCards->setItemDelegate(new CardDelegate(state, *m_pictures, m_lvCards));
    // Any finished picture repaints the whole viewport. qOverload picks the no-argument update()
    // overload.
    connect(m_pictures, &CardPictures::ready, m_lvCards->viewport(), qOverload<>(&QWidget::update));
    m_lvCards->setUniformItemSizes(true); // a card's height never depends on its item: nothing is read to lay out
    m_lvCards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvCards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lvCards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // a card is as wide as the list
    m_lvCards->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lvCards, &QListView::customContextMenuRequested, this, &TuFrmNotebook::cardMenu);
    connect(m_lvCards, &QListView::doubleClicked, this,
        [this](const QModelIndex &index) { openSource(index.data(IdRole).toLongLong()); });
    m_lvCards->installEventFilter(this); // Delete removes the chosen cards, after asking

    m_lblState->setObjectName("lblNotebookState");
    m_lblState->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(filters);
    layout->addWidget(m_lblState);
    layout->addWidget(m_lvCards, 1);

    // The subjects and tags change with the notebook, not with what a filter lists.
    connect(&state, &notebook::NotebookState::notebookChanged, this, &TuFrmNotebook::fillChoices);
    // A changed notebook may now hold a movie that failed to read before, so the null images are
    // dropped and drawn again on the next paint.
    connect(&state, &notebook::NotebookState::notebookChanged, m_pictures, &CardPictures::retryUnreadable);
    connect(&state, &notebook::NotebookState::opened, this, &TuFrmNotebook::fillChoices);
    connect(&state, &notebook::NotebookState::itemsChanged, this, &TuFrmNotebook::showCounts);
    // Fills the subject and tag boxes before the first applyFilters(), so each box has its "all"
    // entry, with empty data, chosen.
    fillChoices();
    applyFilters();
}

bool TuFrmNotebook::eventFilter(QObject *watched, QEvent *event)
{
    // Only Delete on the list itself. The event is consumed even when nothing is selected, in
    // which case removeItems() returns at once.
    if (watched == m_lvCards && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        removeItems(selectedIds());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TuFrmNotebook::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs after the base show handling, so a state change raised by the refresh reaches a page
    // that is already visible.
    m_state.refresh();
}

QHBoxLayout *TuFrmNotebook::buildFilters()
{
    auto *row = new QHBoxLayout;
    m_edtFind->setObjectName("edtNotebookFind");
    m_edtFind->setPlaceholderText(QStringLiteral("查找题目、试卷或笔记"));
    m_edtFind->setClearButtonEnabled(true);
    m_cbSubject->setObjectName("cbNotebookSubject");
    m_cbTag->setObjectName("cbNotebookTag");
    m_cbOrder->setObjectName("cbNotebookOrder");
    m_cbOrder->addItem(QStringLiteral("最新加入"), int(notebook::Order::Newest));
    m_cbOrder->addItem(QStringLiteral("最早加入"), int(notebook::Order::Oldest));
    m_cbOrder->addItem(QStringLiteral("按到期先后"), int(notebook::Order::DueFirst));
    m_chkDueOnly->setObjectName("chkNotebookDueOnly");
    m_btnReview->setObjectName("btnReview");
    // Creates a named button whose click calls the given member function, and returns it for the
    // layout.
    auto button = [this](const char *name, const QString &caption, void (TuFrmNotebook::*action)()) {
        auto *added = new QPushButton(caption, this);
        added->setObjectName(name);
        connect(added, &QPushButton::clicked, this, action);
        return added;
    };
    // The review button's caption and enabled state are set by showCounts().
    connect(m_btnReview, &QPushButton::clicked, this, &TuFrmNotebook::startReview);
    // Stretch factors: the find field takes twice the share of the subject and tag boxes; the
    // other widgets keep their natural width.
    row->addWidget(m_edtFind, 2);
    row->addWidget(m_cbSubject, 1);
    row->addWidget(m_cbTag, 1);
    row->addWidget(m_cbOrder);
    row->addWidget(m_chkDueOnly);
    row->addSpacing(12);
    row->addWidget(m_btnReview);
    row->addWidget(button("btnMakeSheet", QStringLiteral("生成练习卷"), &TuFrmNotebook::makeSheet));
    row->addWidget(button("btnExportNotebook", QStringLiteral("导出"), &TuFrmNotebook::exportNotebook));
    row->addWidget(button("btnImportNotebook", QStringLiteral("导入"), &TuFrmNotebook::importNotebook));

    connect(m_edtFind, &QLineEdit::textChanged, this, &TuFrmNotebook::applyFilters);
    // activated fires only on user choice, so fillChoices() rebuilding the boxes does not re-run
    // the filters.
    connect(m_cbSubject, &QComboBox::activated, this, &TuFrmNotebook::applyFilters);
    connect(m_cbTag, &QComboBox::activated, this, &TuFrmNotebook::applyFilters);
    connect(m_cbOrder, &QComboBox::activated, this, &TuFrmNotebook::applyFilters);
    // toggled also fires when the box is changed in code, as in showItem().
    connect(m_chkDueOnly, &QCheckBox::toggled, this, &TuFrmNotebook::applyFilters);
    return row;
}

void TuFrmNotebook::applyFilters()
{
    notebook::NotebookState::Listing listing;
    // Trimmed text; empty category or tag data means any.
    listing.filter.text = m_edtFind->text().trimmed();
    listing.filter.category = m_cbSubject->currentData().toString();
    listing.filter.tag = m_cbTag->currentData().toString();
    // The order enum round-trips through the int stored as each entry's data in buildFilters().
    listing.filter.order = notebook::Order(m_cbOrder->currentData().toInt());
    listing.dueOnly = m_chkDueOnly->isChecked();
    m_state.setListing(listing);
}

// The subjects and tags there are, keeping what was chosen.
void TuFrmNotebook::fillChoices()
{
    // Remembers the chosen data and rebuilds the box with an "all" entry holding empty data. If
    // the chosen value is gone, findData returns -1 and max() falls back to index 0, the "all"
    // entry.
    auto fill = [](QComboBox *box, const QString &any, QStringList values) {
        const QString chosen = box->currentData().toString();
        box->clear();
        box->addItem(any, QString());
        for (const QString &value : values)
            box->addItem(value, value);
        box->setCurrentIndex(std::max(0, box->findData(chosen)));
    };
    fill(m_cbSubject, QStringLiteral("全部科目"), m_state.categories());
    // The reason tags come first, in their own order, followed by any of the notebook's tags not
    // already among them.
    QStringList tags = gui::notebookReasonTags();
    for (const QString &tag : m_state.tags()) {
        if (!tags.contains(tag))
            tags << tag;
    }
    fill(m_cbTag, QStringLiteral("全部标签"), tags);
}

void TuFrmNotebook::showCounts()
{
    // Shows the due count in the caption and disables the button at zero.
    m_btnReview->setText(QStringLiteral("今日复习 (%1)").arg(m_state.dueCount()));
    m_btnReview->setEnabled(m_state.dueCount() > 0);
    // The first case that holds wins: opening, then closed (with its failure if any), then empty,
    // then the counts.
    if (m_state.isOpening())
        m_lblState->setText(QStringLiteral("正在打开错题本…"));
    else if (!m_state.isOpen())
        m_lblState->setText(notebookClosedText());
    else if (m_state.count() == 0)
        m_lblState->setText(QStringLiteral("错题本还是空的。在阅读中心点“框选题目”，把做错的题目加入错题本。"));
    else
        m_lblState->setText(QStringLiteral("共 %1 道题，显示 %2 道，%3 道今日到期")
                                .arg(m_state.count())
                                .arg(m_state.listed().size())
                                .arg(m_state.dueCount()));
}

QString TuFrmNotebook::notebookClosedText() const
{
    const std::exception_ptr failure = m_state.openFailure();
    // Describes the stored open failure if there is one; otherwise a plain closed message.
    return failure ? describeFailure(failure, QStringLiteral("打开错题本")).text : QStringLiteral("错题本没有打开。");
}

void TuFrmNotebook::showItem(std::int64_t id)
{
    // Clears text, subject, tag and due-only, so no filter can hide the item; the chosen order is
    // kept.
    m_edtFind->clear();
    m_cbSubject->setCurrentIndex(0);
    m_cbTag->setCurrentIndex(0);
    m_chkDueOnly->setChecked(false);
    applyFilters();
    // Looks the id up in the listing that was just set.
    const auto &listed = m_state.listed();
    const auto at = std::find(listed.begin(), listed.end(), id);
    // An id not in the listing leaves the view as it is.
    if (at == listed.end())
        return;
    const QModelIndex index = m_model->index(int(at - listed.begin()));
    m_lvCards->setCurrentIndex(index);
    m_lvCards->scrollTo(index, QAbstractItemView::PositionAtTop);
}

std::vector<std::int64_t> TuFrmNotebook::selectedIds() const
{
    QModelIndexList rows = m_lvCards->selectionModel()->selectedRows();
    // Sorted by row, so the ids follow list order whatever the order of clicks.
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> ids;
    for (const QModelIndex &row : rows)
        ids.push_back(row.data(IdRole).toLongLong());
    return ids;
}

void TuFrmNotebook::cardMenu(const QPoint &at)
{
    const QModelIndex index = m_lvCards->indexAt(at);
    if (!index.isValid())
        return;
    // Right-clicking an unselected card makes it current and replaces the selection with it.
    // Right-clicking a selected card keeps a multiple selection, so Delete acts on all of it.
    if (!m_lvCards->selectionModel()->isSelected(index))
        m_lvCards->setCurrentIndex(index);
    const std::int64_t id = index.data(IdRole).toLongLong();
    // Deleted when closed, so each menu shown is freed.
    auto *menu = new QMenu(this);
    menu->setObjectName("pmNotebookCard");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The open and edit actions capture the clicked card's id; delete reads the selection when
    // triggered.
    menu->addAction(QStringLiteral("打开原卷"), this, [this, id] { openSource(id); });
    menu->addAction(QStringLiteral("编辑标签和笔记"), this, [this, id] { editItem(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("删除"), this, [this] { removeItems(selectedIds()); });
    // The request's position is in viewport coordinates, so it is mapped from the viewport.
    menu->popup(m_lvCards->viewport()->mapToGlobal(at));
}

// The notebook's own copy of the paper, at the page the question begins on.
void TuFrmNotebook::openSource(std::int64_t id)
{
    const std::optional<notebook::Item> item = m_state.item(id);
    // An item that is gone or has no pieces opens nothing.
    if (!item || item->question.empty())
        return;
    const notebook::Piece &first = item->question.front();
    core::PaperRef paper;
    paper.name = item->paper;
    paper.fullName = m_state.movieFile(first.movie);
    paper.category = item->category;
    // The paper is opened at the first piece's frame plus one.
    m_requests.openPaperAt(paper, first.frame + 1, QString());
}

void TuFrmNotebook::editItem(std::int64_t id)
{
    const std::optional<notebook::Item> item = m_state.item(id);
    if (!item)
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName("dlgEditNotebookItem");
    dialog->setWindowTitle(QStringLiteral("编辑标签和笔记"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Tags are shown joined by spaces and split back on spaces with empty parts skipped, so
    // repeated spaces make no empty tags. The note is trimmed.
    auto *tags = new QLineEdit(item->tags.join(' '), dialog);
    tags->setObjectName("edtTags");
    tags->setPlaceholderText(QStringLiteral("标签，用空格分开"));
    auto *note = new QLineEdit(item->note, dialog);
    note->setObjectName("edtNote");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *form = new QFormLayout(dialog);
    form->addRow(QStringLiteral("标签"), tags);
    form->addRow(QStringLiteral("笔记"), note);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, id, tags, note] {
        try {
            m_state.setTagsAndNote(id, tags->text().split(' ', Qt::SkipEmptyParts), note->text().trimmed());
        } catch (const std::exception &failure) {
            reportFailure(this, failure);
        }
        // The dialog closes even when saving failed, after the failure has been reported.
        dialog->accept();
    });
    dialog->resize(420, dialog->sizeHint().height());
    // open() shows the dialog window-modal and returns at once; the accepted handler does the
    // saving.
    dialog->open();
}

void TuFrmNotebook::removeItems(const std::vector<std::int64_t> &ids)
{
    // An empty selection returns without asking.
    if (ids.empty())
        return;
    // One question for a single item, another with the count for several.
    const QString question = ids.size() == 1 ? QStringLiteral("确定要从错题本删除这道题吗？")
                                             : QStringLiteral("确定要从错题本删除这 %1 道题吗？").arg(ids.size());
    ask(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
        [this, ids](QMessageBox::StandardButton answer) {
            if (answer != QMessageBox::Yes)
                return;
            try {
                // Items are removed one at a time. A failure stops the loop, and the items already
                // removed stay removed.
                for (const std::int64_t id : ids)
                    m_state.remove(id);
            } catch (const std::exception &failure) {
                reportFailure(this, failure);
            }
        });
}

void TuFrmNotebook::startReview()
{
    // Checked again here because startReview() is public and can be called while the button is
    // disabled.
    if (m_state.dueCount() == 0) {
        showInformation(this, QStringLiteral("今天没有要复习的题目。"));
        return;
    }
    auto *review = new ReviewDialog(m_state, this);
    review->setAttribute(Qt::WA_DeleteOnClose);
    review->open();
}

void TuFrmNotebook::makeSheet()
{
    SheetDialog::Choices choices;
    choices.selected = selectedIds();
    choices.listed = m_state.listed();
    choices.due = m_state.dueNow();
    // The sheet dialog gets the selection, the listing and the due items; only when all three are
    // empty is there nothing to offer.
    if (choices.selected.empty() && choices.listed.empty() && choices.due.empty()) {
        showInformation(this, QStringLiteral("错题本里还没有题目。"));
        return;
    }
    auto *sheet = new SheetDialog(m_state, std::move(choices), m_recognitionFolder, m_runner, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void TuFrmNotebook::exportNotebook()
{
    // The suggested name carries today's date as yyyyMMdd and the export suffix.
    auto *chooser = new QFileDialog(this, QStringLiteral("导出错题本"),
        QStringLiteral("错题本-%1.%2").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), ExportSuffix),
        QStringLiteral("错题本文件 (*.%1)").arg(ExportSuffix));
    chooser->setObjectName("dlgExportNotebook");
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setDefaultSuffix(ExportSuffix);
    chooser->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // fileSelected is emitted only when the user accepts a file.
    connect(chooser, &QFileDialog::fileSelected, this, &TuFrmNotebook::startExport);
    chooser->open();
}

// The export streams movie by movie on a worker into a temporary file that becomes the export
// only when whole: a cancel or a failure leaves no half-written file.
void TuFrmNotebook::startExport(const QString &file)
{
    auto *progress = new JobProgressWindow(QStringLiteral("导出错题本"), QStringLiteral("正在导出错题本…"), this);
    // The count is taken when the export starts, and the message reports that count.
    const int count = m_state.count();
    progress->follow(m_runner.run(
        this,
        [places = m_state.places(), file](
            jobs::Control &control) { notebook::Notebook::exportTo(places, file, control); },
        [this, progress = QPointer(progress), file, count](jobs::Result<jobs::NoResult> result) {
            if (progress)
                progress->ended();
            if (result.ok())
                showInformation(this, QStringLiteral("错题本的 %1 道题已导出到 %2").arg(count).arg(file));
            else
                reportFailure(this, result.failure(), QStringLiteral("导出错题本"));
        },
        [progress = QPointer(progress)](const jobs::Progress &step) {
            if (progress)
                progress->showStep(step);
        }));
}

void TuFrmNotebook::importNotebook()
{
    auto *chooser = new QFileDialog(
        this, QStringLiteral("导入错题本"), QString(), QStringLiteral("错题本文件 (*.%1)").arg(ExportSuffix));
    chooser->setObjectName("dlgImportNotebook");
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    connect(chooser, &QFileDialog::fileSelected, this, &TuFrmNotebook::startImport);
    chooser->open();
}

// The import reads and checks the export movie by movie on a worker and merges it in one
// transaction: a cancel or a refused file changes nothing.
void TuFrmNotebook::startImport(const QString &file)
{
    auto *progress = new JobProgressWindow(QStringLiteral("导入错题本"), QStringLiteral("正在导入错题本…"), this);
    progress->follow(m_runner.run(
        this,
        [places = m_state.places(), file](
            jobs::Control &control) { return notebook::Notebook::importFrom(places, file, control); },
        [this, progress = QPointer(progress)](jobs::Result<notebook::ImportOutcome> result) {
            if (progress)
                progress->ended();
            // The state is reloaded whatever the outcome, before the result is reported.
            m_state.reload();
            importEnded(result);
        },
        [progress = QPointer(progress)](const jobs::Progress &step) {
            if (progress)
                progress->showStep(step);
        }));
}

void TuFrmNotebook::importEnded(jobs::Result<notebook::ImportOutcome> &result)
{
    try {
        // value() throws the job's failure, which the handlers below tell apart by type.
        const notebook::ImportOutcome &outcome = result.value();
        showInformation(this,
            outcome.duplicates ? QStringLiteral("导入了 %1 道题；%2 道题错题本里已经有了，没有重复导入。")
                                     .arg(outcome.added)
                                     .arg(outcome.duplicates)
                               : QStringLiteral("导入了 %1 道题。").arg(outcome.added));
    } catch (const notebook::ImportRefused &refused) {
        // A file from a newer version gets its own description; any other refusal gets the
        // not-a-notebook-or-damaged text.
        const QString why = refused.kind() == failure::Kind::NewerVersion
            ? describeFailure(refused).text
            : QStringLiteral("这个文件不是错题本，或者已经损坏，没有导入任何内容。");
        showInformation(this, why);
    } catch (const std::exception &failure) {
        reportFailure(this, failure, QStringLiteral("导入错题本"));
    }
}

} // namespace gui
