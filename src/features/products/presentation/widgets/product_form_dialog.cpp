/*
 * Builds one form that both adds and edits a product, then turns its fields back into a Product
 * and hands it to the products notifier. The constructor fills the widgets from the given product
 * or from defaults. After that the chosen category, tax rate and picture live in members kept
 * current by the handlers, while the text fields are read only on save. A press on save passes
 * through onSavePressed, which blocks a second press, to saveProduct, which checks the fields,
 * uploads a newly picked picture and only then writes. The form can be destroyed during a wait, so
 * coroutines that use it afterwards check a QPointer first.
 */
#include "features/products/presentation/widgets/product_form_dialog.h"

#include "core/services/api_service.h"
#include "core/services/network_image_loader.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/clock.h"
#include "core/utils/friendly_error.h"
#include "core/utils/responsive_utils.h"
#include "data/models/record_id.h"
#include "features/products/presentation/widgets/form_fields.h"
#include "features/products/providers/products_provider.h"
#include "shared/widgets/busy_button.h"
#include "shared/widgets/image_upload.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

// Percentages offered in the tax box, in this order. Each one is also stored as the item's data,
// as a double.
const double kTaxRates[] = {0, 8, 16};

// The address is taken by value so that the coroutine's frame owns it for the whole load; a
// reference could outlive the caller's string.
QCoro::Task<QImage> loadNetworkImage(QString address) {
  co_return co_await NetworkImageLoader::instance().load(address);
}

QLabel* sectionHeading(const QString& text) {
  auto* heading = ui::label(text, ui::Text::Overline, ui::Tone::Primary);
  heading->setContentsMargins(0, ui::kGap, 0, 0);
  return heading;
}

// Used on both sides of the duplicate checks, so "Tea" and "TEA" count as the same name. It does
// not trim.
QString folded(const QString& s) { return s.toLower(); }

}  // namespace

ProductFormDialog::ProductFormDialog(state::ProviderContainer& container, std::optional<Product> product,
                                     QWidget* parent)
    : QWidget(parent), m_container(&container), m_product(std::move(product)) {
  setObjectName(QStringLiteral("productForm"));
  // Points into the member, not the parameter, which has been moved from by now. It is null when
  // adding, and every default below hangs on that.
  const Product* p = m_product ? &*m_product : nullptr;
  // A new product gets its id here and not on save, because the picture is uploaded under this id
  // before the product exists. A second try after a failed upload uses the same id.
  m_productId = p ? p->id : newRecordId();
  m_selectedTax = p ? p->taxRate : 16;
  m_imageText = p ? p->imagePath.value_or(QString()) : QString();

  auto* column = ui::column(0, this);
  // Lays labelled fields side by side and remembers the row in m_rows, so that relayout can stack
  // it on a narrow screen. The numbers are stretch factors, relative to their row: 55 and 40 give
  // the first field about 55/95, or 58%, of the width.
  auto addRow = [this, column](std::initializer_list<std::pair<QWidget*, int>> fields) {
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setSpacing(ui::kGapLarge);
    // Fields keep to the top of their row while one of them shows an error under it.
    for (const auto& [field, stretch] : fields) row->addWidget(field, stretch, Qt::AlignTop);
    m_rows.append(row);
    column->addLayout(row);
    column->addSpacing(ui::kGapLarge);
  };
  auto text = [](double v) { return formfields::plainDecimal(v); };

  // BASIC DETAILS
  column->addWidget(sectionHeading(QStringLiteral("BASIC DETAILS")));
  column->addSpacing(10);
  m_name = formfields::lineEdit(QStringLiteral("productNameField"), p ? p->name : QString(), {}, this);
  m_code = formfields::lineEdit(QStringLiteral("productCodeField"), p ? p->code : QString(), QStringLiteral("SKU-001"),
                                this);
  addRow({{formfields::labelled(QStringLiteral("Product Name *"), m_name, this), 55},
          {formfields::labelled(QStringLiteral("Product Code"), m_code, this), 40}});
  m_category = new QComboBox(this);
  m_category->setObjectName(QStringLiteral("categoryField"));
  m_category->setPlaceholderText(QStringLiteral("Category"));
  auto* addCategoryButton = new QToolButton(this);
  addCategoryButton->setObjectName(QStringLiteral("addCategoryButton"));
  addCategoryButton->setProperty("variant", QStringLiteral("icon"));
  addCategoryButton->setIcon(AppIcons::material(QStringLiteral("add")).icon());
  addCategoryButton->setIconSize(QSize(22, 22));
  addCategoryButton->setToolTip(QStringLiteral("Add Category"));
  addCategoryButton->setCursor(Qt::PointingHandCursor);
  {
    // Built without addRow, so it is not in m_rows and the add button stays beside the box even
    // when the other rows are stacked.
    auto* row = ui::row(ui::kGap);
    row->addWidget(formfields::labelled(QStringLiteral("Category"), m_category, this), 1);
    row->addWidget(addCategoryButton, 0, Qt::AlignBottom);
    column->addLayout(row);
    column->addSpacing(ui::kGapLarge);
  }

  // PRICING & TAXATION
  column->addWidget(sectionHeading(QStringLiteral("PRICING & TAXATION")));
  column->addSpacing(10);
  m_cost = formfields::moneyField(QStringLiteral("Cost Price"), QStringLiteral("costPriceField"),
                                  p ? text(p->buyingPrice) : QString(), QStringLiteral("Enter a valid cost price"), this);
  m_price = formfields::moneyField(QStringLiteral("Retail Price *"), QStringLiteral("retailPriceField"),
                                   p ? text(p->sellingPrice) : QString(), QStringLiteral("Enter a valid retail price"),
                                   this);
  m_tax = new QComboBox(this);
  m_tax->setObjectName(QStringLiteral("taxField"));
  for (double rate : kTaxRates) m_tax->addItem(QStringLiteral("%1%").arg(rate, 0, 'f', 0), rate);
  // A product's rate that is not in the list, say 5, makes findData return -1: the box shows no
  // choice, but m_selectedTax stays 5 and is saved unless another rate is chosen.
  m_tax->setCurrentIndex(m_tax->findData(m_selectedTax));
  addRow({{m_cost.box, 31},
          {m_price.box, 31},
          {formfields::labelled(QStringLiteral("Tax Group"), m_tax, this), 31}});
  m_wholesale = formfields::moneyField(QStringLiteral("Wholesale Price"), QStringLiteral("wholesalePriceField"),
                                       p ? text(p->wholesalePrice) : QStringLiteral("0"),
                                       QStringLiteral("Enter a valid wholesale price"), this);
  m_special = formfields::moneyField(QStringLiteral("Special Price"), QStringLiteral("specialPriceField"),
                                     p ? text(p->specialPrice) : QStringLiteral("0"),
                                     QStringLiteral("Enter a valid special price"), this);
  addRow({{m_wholesale.box, 48}, {m_special.box, 48}});

  // INVENTORY & ADDITIONAL
  column->addWidget(sectionHeading(QStringLiteral("INVENTORY & ADDITIONAL")));
  column->addSpacing(10);
  m_stock = formfields::lineEdit(QStringLiteral("currentStockField"),
                                 p ? QString::number(p->quantity) : QStringLiteral("0"), {}, this);
  m_reorder = formfields::lineEdit(QStringLiteral("reorderLevelField"),
                                   p ? QString::number(p->reorderLevel) : QStringLiteral("10"), {}, this);
  addRow({{formfields::labelled(QStringLiteral("Current Stock"), m_stock, this), 48},
          {formfields::labelled(QStringLiteral("Reorder Level"), m_reorder, this), 48}});
  // The hint only suggests a keyboard to the input method and checks nothing; saveProduct parses
  // the text and falls back to a default when it is not a whole number.
  for (QLineEdit* number : {m_stock, m_reorder})
    number->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_description = new QPlainTextEdit(p ? p->description : QString(), this);
  m_description->setObjectName(QStringLiteral("descriptionField"));
  m_description->setTabChangesFocus(true);
  // Two lines of the field's own font and its document margins. The height goes in the
  // field's own style rule, the one sheet of a widget's own a form keeps: it is measured
  // from the font at run time, which the theme's sheet cannot know, and the theme's
  // minimum for fields would otherwise win the next time the style is applied, and the
  // form's layout would squash an empty field to one line with a scroll bar.
  m_description->ensurePolished();
  // The font is the styled one only after the polish above, so the order matters. With a line
  // spacing of 17 and a document margin of 4 this gives 2 * 17 + 8 + 2 = 44 px.
  const int lines =
      2 * QFontMetrics(m_description->font()).lineSpacing() + int(2 * m_description->document()->documentMargin()) + 2;
  m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { min-height: %1px; max-height: %1px; }").arg(lines));
  column->addWidget(formfields::labelled(QStringLiteral("Product Description"), m_description, this));
  column->addSpacing(ui::kGapLarge);

  // The picture.
  column->addWidget(ui::label(QStringLiteral("Product Image"), ui::Text::Caption));
  column->addSpacing(6);
  m_imageBox = new QPushButton(this);
  m_imageBox->setObjectName(QStringLiteral("imagePickerBox"));
  // The theme's sheet keeps it 140 high (138 inside its 1 px border) over the 40 px
  // minimum of buttons, which would let the form's layout squash it to a strip.
  m_imageBox->setFixedHeight(140);
  m_imageBox->setCursor(Qt::PointingHandCursor);
  m_imageBox->setAccessibleName(QStringLiteral("Product Image"));
  auto* stack = new QVBoxLayout(m_imageBox);
  stack->setContentsMargins(ui::margins(ui::kGapTiny));
  m_imagePreview = new QLabel(m_imageBox);
  m_imagePreview->setObjectName(QStringLiteral("imagePreview"));
  m_imagePreview->setAlignment(Qt::AlignCenter);
  // Mouse events go through to the button beneath, so a press on the picture counts as a press on
  // the box. The hint label does the same.
  m_imagePreview->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_imageHint = ui::label(QStringLiteral("Tap to add a product image"), ui::Text::Caption);
  m_imageHint->setObjectName(QStringLiteral("imageHint"));
  m_imageHint->setAlignment(Qt::AlignCenter);
  m_imageHint->setAttribute(Qt::WA_TransparentForMouseEvents);
  stack->addWidget(m_imagePreview, 1);
  stack->addWidget(m_imageHint);
  column->addWidget(m_imageBox);
  m_imageActions = new QWidget(this);
  auto* actions = ui::row(ui::kGap, m_imageActions);
  auto* change = ui::button(QStringLiteral("Change"), ui::Button::Text, QStringLiteral("changeImageButton"));
  auto* remove = ui::button(QStringLiteral("Remove"), ui::Button::Text, QStringLiteral("removeImageButton"));
  actions->addWidget(change);
  actions->addWidget(remove);
  actions->addStretch(1);
  column->addWidget(m_imageActions);

  m_cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Outlined, QStringLiteral("productCancelButton"));
  m_save = ui::button(m_product ? QStringLiteral("Save Changes") : QStringLiteral("Add Product"), ui::Button::Primary,
                      QStringLiteral("productSaveButton"));
  BusyButton::attach(m_save);

  connect(m_imageBox, &QPushButton::clicked, this, &ProductFormDialog::pickImage);
  connect(change, &QPushButton::clicked, this, &ProductFormDialog::pickImage);
  // Clears the text alone. m_pickedPath may keep its old value, since it is used only while the
  // text equals it.
  connect(remove, &QPushButton::clicked, this, [this] { setImageText(QString()); });
  // The signal is activated, which only a user's choice sends. With currentIndexChanged, the clear
  // and refill in fillCategories would overwrite m_catId.
  connect(m_category, &QComboBox::activated, this,
          [this](int index) { m_catId = m_category->itemData(index).toString(); });
  connect(m_tax, &QComboBox::activated, this, [this](int index) {
    const QVariant rate = m_tax->itemData(index);
    m_selectedTax = rate.isValid() ? rate.toDouble() : 16;
  });
  connect(addCategoryButton, &QToolButton::clicked, this, [this] { async::start(addCategory(), "New category"); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { ResponsiveDialog::close(m_cancel); });
  connect(m_save, &QPushButton::clicked, this,
          [this] { async::start(onSavePressed(), QStringLiteral("Save product")); });

  auto& categories = container.read(categoriesProvider);
  // A new product starts with the first category, or with none when the list is empty. This must
  // be set before the listener below, because fillCategories picks its selection from m_catId.
  m_catId = p ? p->category : (categories.state().isEmpty() ? QString() : categories.state().first().id);
  // The callback uses this form, so the subscription is held in a member and not in a local that
  // would end with the constructor.
  m_categoriesSub = container.listen(categoriesProvider, [this](CategoriesNotifier&) { fillCategories(); });
  showImage();
  // Waits for the event loop because the form has not yet been placed in its dialog while the
  // constructor runs. The field is the timer's context, so nothing fires once it is gone.
  QTimer::singleShot(0, m_name, [name = QPointer<QLineEdit>(m_name)] {
    if (name) name->setFocus(Qt::OtherFocusReason);
  });
}

ProductFormDialog::~ProductFormDialog() = default;

QCoro::Task<void> ProductFormDialog::show(QWidget* context, state::ProviderContainer& container,
                                          std::optional<Product> product) {
  // Read before the product is moved into the form below; afterwards the optional could no longer
  // be relied on.
  const QString title = product ? QStringLiteral("Edit Product") : QStringLiteral("Add Product");
  auto* form = new ProductFormDialog(container, std::move(product));
  // The form creates these buttons but leaves them out of its own column; the dialog receives them
  // separately as its actions.
  const QList<QWidget*> actions{form->cancelButton(), form->saveButton()};
  co_await ResponsiveDialog::show(context, title, form, actions);
}

// Rebuilds the box from the notifier's present list. Clearing drops the selection, so it is set
// again from m_catId, which this method never changes: an id without a match is shown as no choice
// but is still what gets saved.
void ProductFormDialog::fillCategories() {
  if (!m_container) return;
  const QList<Category>& categories = m_container->read(categoriesProvider).state();
  m_category->clear();
  for (const Category& c : categories) m_category->addItem(c.name, c.id);
  // The choice stays what it was; an id no category has shows no choice.
  m_category->setCurrentIndex(m_catId.isEmpty() ? -1 : m_category->findData(m_catId));
}

// An invalid variant means no name was given, and nothing is added. The form or the container may
// also have gone while the prompt was open. The new category is not selected here, since m_catId
// stays as it was.
QCoro::Task<void> ProductFormDialog::addCategory() {
  QPointer<ProductFormDialog> self(this);
  const QVariant name =
      co_await showTextPrompt(this, TextPrompt{QStringLiteral("New Category"), QStringLiteral("Category Name"),
                                               QStringLiteral("Add"), QString(), false});
  if (!self || !name.isValid() || !m_container) co_return;
  m_container->read(categoriesProvider).add(Category{.name = name.toString()});
}

void ProductFormDialog::pickImage() {
  QPointer<ProductFormDialog> self(this);
  // Holds a QPointer because the picker may answer after the form is gone. An empty path leaves
  // the present picture alone.
  auto picked = [self](QString path) {
    if (!self || path.isEmpty()) return;
    // Must come before setImageText: showImage opens a local file only if it equals m_pickedPath,
    // and would otherwise show the broken-image icon.
    self->m_pickedPath = path;
    self->setImageText(path);
  };
  imageupload::pick(this, QStringLiteral("Choose a product image"), picked);
}

void ProductFormDialog::setImageText(const QString& text) {
  m_imageText = text;
  showImage();
}

// Draws whatever m_imageText now says. Empty text gives the placeholder and the hint, text
// starting with "http" is loaded over the network, the file picked here is read from disk, and
// everything else gets the broken-image icon. The actions under the box are visible only when
// there is text.
void ProductFormDialog::showImage() {
  const QString image = m_imageText.trimmed();
  const ThemeColors& colors = AppTheme::current().colors();
  m_imageActions->setVisible(!image.isEmpty());
  m_imagePreview->setPixmap({});
  if (image.isEmpty()) {
    m_imagePreview->setPixmap(AppIcons::material(QStringLiteral("image")).pixmap(40, colors.mutedText));
    m_imageHint->show();
    return;
  }
  m_imageHint->hide();
  const QPixmap broken = AppIcons::material(QStringLiteral("broken_image")).pixmap(40, colors.mutedText);
  // With the box at 140 px, pictures are scaled to 136 px high and keep their proportions: one of
  // 800 x 400 becomes 272 x 136.
  const int height = m_imageBox->height() - 4;
  if (image.startsWith(QLatin1String("http"))) {
    // Stands in until the load succeeds, and stays if the address is not loadable or no image
    // comes back.
    m_imagePreview->setPixmap(broken);
    if (!NetworkImageLoader::isLoadable(image)) return;
    QPointer<QLabel> preview(m_imagePreview);
    QPointer<ProductFormDialog> self(this);
    // The lambda captures nothing and takes everything as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda, which is destroyed at the
    // end of this statement while the load may still be waiting.
    async::start(
        [](QPointer<QLabel> preview, QPointer<ProductFormDialog> self, QString address,
           int height) -> QCoro::Task<void> {
          const QImage loaded = co_await loadNetworkImage(address);
          // The picture may have been changed or removed during the load. If A was loading when B
          // was picked, the text is no longer A and A's late result is dropped instead of covering
          // B.
          if (!preview || !self || self->m_imageText.trimmed() != address || loaded.isNull()) co_return;
          preview->setPixmap(QPixmap::fromImage(loaded.scaledToHeight(height, Qt::SmoothTransformation)));
        }(preview, self, image, height),
        QStringLiteral("Product image preview"));
    return;
  }
  // A local file is opened only when it was picked in this form.
  if (image == m_pickedPath) {
    QImageReader reader(image);
    // Applies the orientation stored in the file, so a photo taken sideways is shown upright.
    reader.setAutoTransform(true);
    const QImage loaded = reader.read();
    if (!loaded.isNull()) {
      m_imagePreview->setPixmap(QPixmap::fromImage(loaded.scaledToHeight(height, Qt::SmoothTransformation)));
      return;
    }
  }
  m_imagePreview->setPixmap(broken);
}

// m_saving is set before the first wait, so a press during an upload returns at once. It is
// cleared only if the form still exists. A refused save leaves the dialog open for corrections; a
// successful one closes it with true.
QCoro::Task<void> ProductFormDialog::onSavePressed() {
  if (m_saving) co_return;
  QPointer<ProductFormDialog> self(this);
  m_saving = true;
  const bool saved = co_await saveProduct();
  if (!self) co_return;
  m_saving = false;
  if (saved) ResponsiveDialog::close(this, true);
}

// Runs the local checks first and the upload last, so no picture is sent for a form that is
// refused. Nothing reaches the notifier until every step has passed, and each early return leaves
// the typed text in place.
QCoro::Task<bool> ProductFormDialog::saveProduct() {
  if (!m_container) co_return false;
  const QString name = m_name->text().trimmed();
  // Every price is read, so each one refused shows its error at once.
  const std::optional<double> price = formfields::readMoney(m_price, 0);
  const std::optional<double> cost = formfields::readMoney(m_cost, 0);
  const std::optional<double> wholesale = formfields::readMoney(m_wholesale, 0);
  const std::optional<double> special = formfields::readMoney(m_special, 0);
  // The retail price must be above zero, so a typed 0 is refused here just like an unreadable one.
  if (name.isEmpty() || !price || *price <= 0) {
    SnackBar::show(this, QStringLiteral("Please fill in required fields (*)"), SnackKind::Failure);
    co_return false;
  }
  // No snack bar is needed, since the refused field already shows its own error.
  if (!cost || !wholesale || !special) co_return false;
  const QString code = m_code->text().trimmed();
  const QList<Product> products = m_container->read(productsProvider).state();
  // Leaves the edited product out of the comparison, or saving it under its unchanged name would
  // count as a duplicate. A new product is compared with all of them.
  const auto other = [this](const Product& p) { return !m_product || p.id != m_product->id; };
  const bool nameTaken = std::any_of(products.begin(), products.end(),
                                     [&](const Product& p) { return other(p) && folded(p.name) == folded(name); });
  // An empty code is not compared, so several products can go without one.
  const bool codeTaken = !code.isEmpty() && std::any_of(products.begin(), products.end(), [&](const Product& p) {
    return other(p) && folded(p.code) == folded(code);
  });
  if (nameTaken) {
    SnackBar::show(this, QStringLiteral("A product with this name already exists"), SnackKind::Failure);
    co_return false;
  }
  if (codeTaken) {
    SnackBar::show(this, QStringLiteral("This product code is already in use"), SnackKind::Failure);
    co_return false;
  }

  // Stays empty when there is no picture. An "http" text or a local path that was not picked here
  // is stored as it stands, and a picked file is replaced by what the upload returns.
  std::optional<QString> image;
  const QString imageText = m_imageText.trimmed();
  if (!imageText.isEmpty()) image = imageText;
  if (image && !image->startsWith(QLatin1String("http")) && *image == m_pickedPath.trimmed() &&
      QFileInfo(*image).isFile()) {
    QPointer<ProductFormDialog> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    BusyButton::setBusy(m_save, true);
    QCoro::Task<QString> upload =
        imageupload::upload(container->read(apiServiceProvider), *image, m_productId, QStringLiteral("product"));
    async::Outcome<QString> uploaded = co_await async::attempt(std::move(upload));
    // Checked before the button is touched, because the button may have gone together with the
    // form during the upload.
    if (!self) co_return false;
    BusyButton::setBusy(m_save, false);
    if (!uploaded.ok()) {
      SnackBar::show(this, friendlyError(uploaded.failure(), QStringLiteral("Image upload failed. Please try again.")),
                     SnackKind::Failure);
      co_return false;
    }
    // The container can end during the upload independently of the form, and the notifier is read
    // from it below.
    if (!m_container) co_return false;
    image = std::move(uploaded).value();
  }

  const Product* edited = m_product ? &*m_product : nullptr;
  const QString description = m_description->toPlainText().trimmed();
  // Barcode, unit, active flag and creation time have no field in the form, so an edit copies them
  // from the old product, while a new one gets no barcode, "pcs", active and the current time. A
  // member added to Product must be carried over here too, or each edit resets it to its default.
  // Stock text that is not a whole number becomes 0, and such a reorder level becomes 10.
  Product product{
      .id = m_productId,
      .name = name,
      .description = description,
      .barcode = edited ? edited->barcode : std::nullopt,
      .category = m_catId,
      .code = code,
      .buyingPrice = *cost,
      .sellingPrice = *price,
      .wholesalePrice = *wholesale,
      .specialPrice = *special,
      .taxRate = m_selectedTax,
      .quantity = formfields::readWhole(m_stock->text()).value_or(0),
      .reorderLevel = formfields::readWhole(m_reorder->text()).value_or(10),
      .unit = edited ? edited->unit : QStringLiteral("pcs"),
      .imagePath = image,
      .isActive = edited ? edited->isActive : true,
      .createdAt = edited ? edited->createdAt : clock_::now(),
  };
  auto& notifier = m_container->read(productsProvider);
  if (edited) {
    notifier.update(std::move(product));
  } else {
    notifier.add(std::move(product));
  }
  co_return true;
}

void ProductFormDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Stacks the fields of each remembered row on a mobile width and puts them side by side otherwise,
// so the three price and tax fields become three lines. It runs on every resize, hence the
// direction is set only when it differs.
void ProductFormDialog::relayout() {
  const auto direction = ResponsiveUtils::isMobile(this) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  for (QBoxLayout* row : m_rows) {
    if (row->direction() != direction) row->setDirection(direction);
    row->setSpacing(direction == QBoxLayout::TopToBottom ? 12 : 16);
  }
}
