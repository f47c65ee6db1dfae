// The product form and the two dialogs of the products screen, driven offscreen: the
// checks before a save, what is stored, the picture rules, and the add-stock dialog.
#include "products_harness.h"

#include "core/utils/async.h"
#include "features/products/presentation/widgets/add_stock_dialog.h"
#include "features/products/presentation/widgets/product_form_dialog.h"
#include "features/stock/presentation/screens/stock_screen.h"
#include "features/stock/presentation/widgets/add_stock_in_dialog.h"
#include "shared/widgets/image_upload.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "support/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>

using namespace productstest;

namespace {

// Lets a test hold an upload until it says so.
class Gate : public QObject {
  Q_OBJECT
 public:
  // Resumes an upload that is already waiting on this gate. A signal is not remembered, so open()
  // must come after the upload has reached its wait; an upload that starts later waits for another
  // emission.
  void open() { Q_EMIT opened(); }
 Q_SIGNALS:
  void opened();
};

// The switchboard between a test and fakeUpload, which is a free function and has no harness to
// ask. Tests set failWith and gate before the save and read calls after it.
struct Uploads {
  QStringList calls;  // "path productId"
  std::optional<QString> failWith;
  // Null lets an upload run through without waiting. When set, the gate must outlive the upload
  // that waits on it.
  Gate* gate = nullptr;
};
// Points into the FormHarness that is alive and is null between harnesses, so only one harness may
// exist at a time.
Uploads* g_uploads = nullptr;

// The order matters to the tests: the call is recorded first, then the gate is awaited, then
// failWith is read. A held or failing upload therefore still counts as one call. The arguments are
// taken by value because the coroutine can outlive the caller's strings while it waits. The
// address returned ends in the product's id, so a test can tell which id the picture was stored
// under.
QCoro::Task<QString> fakeUpload(QString path, QString productId, QString type) {
  if (type != QLatin1String("product")) throw PlainError(QStringLiteral("not a product picture"));
  g_uploads->calls << path + QStringLiteral(" ") + productId;
  if (g_uploads->gate) co_await qCoro(g_uploads->gate, &Gate::opened);
  if (g_uploads->failWith) throw PlainError(*g_uploads->failWith);
  co_return QStringLiteral("https://img.example/") + productId + QStringLiteral(".png");
}

// Clears the field first, so prefilled text is replaced and an empty `text` just empties it. The
// keys are sent one by one, so the field handles them as typed input. Anything but a QLineEdit,
// null included, is left alone without an error.
void type(QWidget* field, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
}

// A screen harness with two stored products and the picture hooks replaced, so no file chooser
// opens and no picture leaves the process. Tests open the form over `page`, fill it by field name,
// save with a click and then compare the products provider, the recorded uploads or the requests
// sent.
class FormHarness : public ScreenHarness {
 public:
  // Without a group the products are read from the plain list; with "g1" the same two are there
  // for the group.
  explicit FormHarness(QSize size = QSize(1280, 800), std::optional<QString> group = std::nullopt)
      : ScreenHarness(size, std::move(group)) {
    // Set before the uploader is installed, since fakeUpload dereferences it without a check.
    g_uploads = &uploads;
    imageupload::setUploader(&fakeUpload);
    // Answers at once, inside the pick itself, with the value nextPick has at that moment; a test
    // must set nextPick before it triggers the pick.
    imageupload::setPicker([this](QWidget*, std::function<void(QString)> picked) { picked(nextPick); });
    h.store.products = {withCodes(product("milk", "Fresh Milk"), "MLK-1"), product("tea", "Tea")};
    h.store.productsByGroup.insert(QStringLiteral("g1"), h.store.products);
    page = new QWidget;
    window->push(page, Route{.transition = Route::Transition::None});
  }
  // The hooks are set through free functions and would outlast this object: the picker holds
  // `this`, and the uploader reads `uploads` through g_uploads. The body runs before the members
  // are destroyed, so both are unhooked while their targets still exist.
  ~FormHarness() {
    imageupload::setUploader({});
    imageupload::setPicker({});
    g_uploads = nullptr;
  }
  static Product withCodes(Product p, const char* code) {
    p.code = QString::fromLatin1(code);
    return p;
  }
  // show() is a coroutine that goes on while the dialog is open, so it is started rather than
  // awaited and the dialog is then looked up in the window. Without `edited` the form makes a new
  // product. Callers check the result for null before they use it.
  ProductFormDialog* openForm(std::optional<Product> edited = std::nullopt) {
    async::start(ProductFormDialog::show(page, *container, std::move(edited)), QStringLiteral("form"));
    return dialog<ProductFormDialog>();
  }
  QLineEdit* field(const char* name) { return find<QLineEdit>(QString::fromLatin1(name)); }
  // A mouse click on the button rather than a call into the form, so whatever the button itself
  // refuses is part of the test.
  void save() { QTest::mouseClick(find<QPushButton>(QStringLiteral("productSaveButton")), Qt::LeftButton); }
  // Stays true until the dialog object has left the window's tree, not merely until it is hidden.
  // Closing may need the event loop, so tests that expect a close poll this with QTRY_VERIFY.
  bool formOpen() { return window->findChild<ProductFormDialog*>() != nullptr; }
  // What was sent other than listings.
  QList<FakeHttpService::Request> writes() const {
    QList<FakeHttpService::Request> sent;
    // With a group, listings are fetched alongside the saves; leaving out GET lets a test state
    // that nothing was sent with a plain isEmpty().
    for (const auto& r : h.fake.requests())
      if (r.method != "GET") sent.append(r);
    return sent;
  }
  // Reads the provider anew on each call, so a check after a save sees the present list.
  const QList<Product>& products() { return container->read(productsProvider).state(); }
  // Compares exactly, letter case and spaces included, so finding "Salt 1kg" also proves that the
  // typed "  Salt 1kg " was trimmed. The first match wins, and it is returned as a copy.
  std::optional<Product> named(const QString& name) {
    for (const Product& p : products())
      if (p.name == name) return p;
    return std::nullopt;
  }

  Uploads uploads;
  QString nextPick;
  QWidget* page = nullptr;
};

// Goes through the data table as an int and is cast back in the test.
enum class Dialog { ProductForm, AddStock, StockIn };

}  // namespace

// Each test builds its own harness, so products, uploads and queued answers do not carry over from
// one to the next; only the fonts are loaded once for all.
class ProductFormTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // When this fails, Qt Test runs none of the tests below.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // The clashes are with the harness's own products: "Fresh Milk" with the code MLK-1, and "Tea".
  void aSaveIsRefusedWithTheRightSentence_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    const QString required = QStringLiteral("Please fill in required fields (*)");
    const QString nameTaken = QStringLiteral("A product with this name already exists");
    const QString codeTaken = QStringLiteral("This product code is already in use");
    QTest::newRow("a name of spaces") << "   " << "" << "10" << required;
    QTest::newRow("a price of 0") << "Salt" << "" << "0" << required;
    QTest::newRow("a negative price") << "Salt" << "" << "-5" << required;
    QTest::newRow("an unreadable price") << "Salt" << "" << "abc" << required;
    QTest::newRow("a price of nan") << "Salt" << "" << "nan" << required;
    QTest::newRow("a price of inf") << "Salt" << "" << "inf" << required;
    QTest::newRow("a name in other letter case") << "fresh MILK" << "" << "10" << nameTaken;
    QTest::newRow("a code in other letter case") << "Salt" << "mlk-1" << "10" << codeTaken;
    // The name belongs to one product and the code to the other, so both checks would refuse; the
    // name's sentence has to come first.
    QTest::newRow("both taken: the name is told") << "TEA" << "MLK-1" << "10" << nameTaken;
  }
  void aSaveIsRefusedWithTheRightSentence() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, price);
    QFETCH(QString, message);
    FormHarness f;
    QVERIFY(f.openForm());
    type(f.field("productNameField"), name);
    type(f.field("productCodeField"), code);
    type(f.field("retailPriceField"), price);
    f.save();
    QVERIFY(f.waitForSnack(message));
    QVERIFY(f.formOpen());
    // Still the two products the harness began with.
    QCOMPARE(f.products().size(), 2);
  }

  // Covers what becomes of each kind of text: decimals in prices, a fraction in a whole-number
  // field, and fields left empty.
  void aNewProductIsStoredWithItsNumbersReadStrictly() {
    FormHarness f;
    auto* form = f.openForm();
    QVERIFY(form);
    type(f.field("productNameField"), QStringLiteral("  Salt 1kg "));
    type(f.field("retailPriceField"), QStringLiteral("45.5"));
    type(f.field("costPriceField"), QStringLiteral("30"));
    type(f.field("wholesalePriceField"), QString());
    type(f.field("currentStockField"), QStringLiteral("12.5"));
    type(f.field("reorderLevelField"), QString());
    // Read before the save, because the form is gone once it succeeds.
    const QString id = form->productId();
    f.save();
    QTRY_VERIFY(!f.formOpen());
    const auto salt = f.named(QStringLiteral("Salt 1kg"));
    QVERIFY(salt);
    QCOMPARE(salt->id, id);
    // The id was already fixed while the form was open, and it is a random (version 4) UUID.
    QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
    QCOMPARE(salt->sellingPrice, 45.5);
    QCOMPARE(salt->buyingPrice, 30.0);
    QCOMPARE(salt->wholesalePrice, 0.0);  // nothing typed
    QCOMPARE(salt->quantity, qint64(0));  // 12.5 is no whole number
    // An emptied reorder level falls back to 10, while an emptied wholesale price becomes 0.
    QCOMPARE(salt->reorderLevel, qint64(10));
    QCOMPARE(salt->taxRate, 16.0);
    QCOMPARE(salt->unit, QStringLiteral("pcs"));
    // No value at all, rather than an empty text.
    QVERIFY(!salt->barcode);
    QVERIFY(!salt->imagePath);
  }

  // The product keeps its own name and code, which are in the stored list too, so the duplicate
  // checks must leave out the product being edited. Everything but the reorder level must come
  // through the save untouched.
  void anEditKeepsItsOwnNameBarcodeUnitAndStartsFromItsValues() {
    FormHarness f;
    Product kept = product("milk", "Fresh Milk");
    kept.code = QStringLiteral("MLK-1");
    kept.barcode = QStringLiteral("600123");
    kept.unit = QStringLiteral("ltr");
    kept.sellingPrice = 250;
    kept.taxRate = 8;
    kept.isActive = false;
    // The stored list gets the same values as the form, so the product is compared with its own
    // twin.
    f.h.store.products[0] = kept;
    QVERIFY(f.openForm(kept));
    // A whole price is shown with one decimal: 250 reads "250.0".
    QCOMPARE(f.field("retailPriceField")->text(), QStringLiteral("250.0"));
    QCOMPARE(f.find<QComboBox>(QStringLiteral("taxField"))->currentText(), QStringLiteral("8%"));
    type(f.field("reorderLevelField"), QStringLiteral("4"));
    f.save();
    QTRY_VERIFY(!f.formOpen());
    const auto saved = f.named(QStringLiteral("Fresh Milk"));
    QCOMPARE(saved->barcode, std::optional<QString>(QStringLiteral("600123")));
    QCOMPARE(saved->unit, QStringLiteral("ltr"));
    QVERIFY(!saved->isActive);
    QCOMPARE(saved->reorderLevel, qint64(4));
    QCOMPARE(saved->createdAt, kept.createdAt);
  }

  // `uploaded` says whether the uploader is called, not whether it succeeds: the failing row has
  // it true, because fakeUpload records the call before it throws.
  void pictures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("saved");
    QTest::newRow("an http address is stored as it is") << "http" << false << true;
    QTest::newRow("a picked local file is uploaded under the product's id") << "picked" << true << true;
    QTest::newRow("a failed upload keeps the form open") << "failing" << true << false;
    QTest::newRow("a local path that came with the product is never read") << "foreign" << false << true;
  }
  void pictures() {
    QFETCH(QString, kind);
    QFETCH(bool, uploaded);
    QFETCH(bool, saved);
    FormHarness f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("salt.png"));
    // A real file on disk, so the picked path exists; what its pixels hold does not matter.
    QImage(4, 4, QImage::Format_RGB32).save(file);
    std::optional<Product> edited;
    if (kind == QLatin1String("foreign")) {
      Product p = product("tea", "Tea");
      p.imagePath = file;  // as a service might send it
      edited = p;
    }
    auto* form = f.openForm(edited);
    QVERIFY(form);
    // The edited product brings its own name and price; a new one needs both before the save gets
    // as far as the picture.
    if (!edited) {
      type(f.field("productNameField"), QStringLiteral("Salt"));
      type(f.field("retailPriceField"), QStringLiteral("45"));
    }
    if (kind == QLatin1String("http")) {
      f.nextPick = QStringLiteral("https://img.example/salt.png");
      form->pickImage();
    } else if (kind == QLatin1String("picked") || kind == QLatin1String("failing")) {
      f.nextPick = file;
      QTest::mouseClick(f.find<QPushButton>(QStringLiteral("imagePickerBox")), Qt::LeftButton);
      // The remove button is visible only if the form took the pick, so a later missing upload
      // cannot be blamed on the click.
      QVERIFY(f.find<QPushButton>(QStringLiteral("removeImageButton"))->isVisible());
    }
    if (kind == QLatin1String("failing")) f.uploads.failWith = QStringLiteral("The image is too large");
    const QString productId = form->productId();
    f.save();
    if (!saved) {
      QVERIFY(f.waitForSnack(QStringLiteral("The image is too large")));
      QVERIFY(f.formOpen());
      QVERIFY(!f.named(QStringLiteral("Salt")));
      // The upload was tried once, under the id the form showed, and its failure stopped the
      // product from being stored.
      QCOMPARE(f.uploads.calls, QStringList{file + QStringLiteral(" ") + productId});
      return;
    }
    QTRY_VERIFY(!f.formOpen());
    QCOMPARE(f.uploads.calls.size(), uploaded ? 1 : 0);
    const auto stored = f.named(edited ? QStringLiteral("Tea") : QStringLiteral("Salt"));
    QVERIFY(stored);
    if (kind == QLatin1String("http")) QCOMPARE(*stored->imagePath, QStringLiteral("https://img.example/salt.png"));
    if (kind == QLatin1String("picked")) {
      QCOMPARE(f.uploads.calls.first(), file + QStringLiteral(" ") + productId);
      QCOMPARE(*stored->imagePath, QStringLiteral("https://img.example/") + productId + QStringLiteral(".png"));
    }
    // The path is kept as it came, and the count above shows that no upload was made from it.
    if (kind == QLatin1String("foreign")) QCOMPARE(*stored->imagePath, file);
  }

  // Decision 5: a second press while the upload runs starts nothing.
  void theSaveButtonIgnoresPressesWhileAnUploadRuns() {
    FormHarness f;
    Gate gate;
    f.uploads.gate = &gate;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("salt.png"));
    QImage(4, 4, QImage::Format_RGB32).save(file);
    auto* form = f.openForm();
    type(f.field("productNameField"), QStringLiteral("Salt"));
    type(f.field("retailPriceField"), QStringLiteral("45"));
    f.nextPick = file;
    form->pickImage();
    f.save();
    // Waits until the upload is held. fakeUpload records the call and goes straight on to await
    // the gate, so once the call is seen here, open() cannot come too early.
    QTRY_COMPARE(f.uploads.calls.size(), 1);
    f.save();
    f.save();
    gate.open();
    QTRY_VERIFY(!f.formOpen());
    QCOMPARE(f.uploads.calls.size(), 1);
    // One upload alone would not prove it: the extra presses must not have stored a second "Salt"
    // either.
    QCOMPARE(std::count_if(f.products().begin(), f.products().end(),
                           [](const Product& p) { return p.name == QLatin1String("Salt"); }),
             1);
  }

  void theNewCategoryDialogAddsWithoutChangingTheChoice() {
    FormHarness f;
    auto& categories = f.container->read(categoriesProvider);
    // Added before the form opens, so there is a first category for it to preselect.
    categories.add(Category{.name = QStringLiteral("Dairy")});
    QVERIFY(f.openForm());
    auto* combo = f.find<QComboBox>(QStringLiteral("categoryField"));
    QCOMPARE(combo->currentText(), QStringLiteral("Dairy"));  // a new product takes the first
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("addCategoryButton")), Qt::LeftButton);
    auto* prompt = f.dialog<TextPromptDialog>();
    QVERIFY(prompt);
    QTest::keyClicks(prompt->field(), QStringLiteral("   "));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);
    QVERIFY(f.window->findChild<TextPromptDialog*>());  // spaces only: stays open
    prompt->field()->clear();
    QTest::keyClicks(prompt->field(), QStringLiteral(" Bakery "));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);
    // "Dairy" and the new one; the spaces around " Bakery " are trimmed.
    QTRY_COMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("Bakery"));
    QCOMPARE(combo->currentText(), QStringLiteral("Dairy"));
    QCOMPARE(categories.state().last().name, QStringLiteral("Bakery"));
  }

  // Each money field of the product and stock dialogs reads its text as the payment and
  // expense fields do: text it cannot read keeps the dialog open with the field's own
  // error and sends nothing; never another amount in its place.
  void aMoneyFieldRefusesTextItCannotRead_data() {
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");  // the amount's key in what is sent
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // One entry for each money field: the dialog that holds it, its object name, its key in the
    // request body and its error text.
    const struct {
      Dialog dialog;
      const char* field;
      const char* key;
      const char* error;
    } fields[] = {
        {Dialog::ProductForm, "costPriceField", "buying_price", "Enter a valid cost price"},
        {Dialog::ProductForm, "retailPriceField", "unit_price", "Enter a valid retail price"},
        {Dialog::ProductForm, "wholesalePriceField", "wholesale_price", "Enter a valid wholesale price"},
        {Dialog::ProductForm, "specialPriceField", "special_price", "Enter a valid special price"},
        {Dialog::AddStock, "addStockBuyingPrice", "buyingPrice", "Enter a valid buying price"},
        {Dialog::StockIn, "stockInBuyingPriceField", "buyingPrice", "Enter a valid buying price"},
        {Dialog::StockIn, "stockInSellingPriceField", "unitPrice", "Enter a valid selling price"},
    };
    // Seven fields with five texts each make 35 rows. The refused texts are those a lenient reader
    // would turn into some other amount: with its commas simply dropped, "12,50" would become 1250
    // and "1,2,3" would become 123. "1,250.00" has its comma at the thousands and is accepted as
    // 1250.
    for (const auto& f : fields) {
      for (const char* typed : {"12,50", "1,2,3", "12.5.0", "abc"}) {
        QTest::newRow(QByteArray(f.field) + " " + typed)
            << int(f.dialog) << f.field << f.key << f.error << typed << false;
      }
      QTest::newRow(QByteArray(f.field) + " 1,250.00") << int(f.dialog) << f.field << f.key << f.error << "1,250.00" << true;
    }
  }
  void aMoneyFieldRefusesTextItCannotRead() {
    QFETCH(int, dialog);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(QString, error);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // With a group, a save goes out as a request, which is what writes() looks at.
    FormHarness f(QSize(1280, 800), QStringLiteral("g1"));
    const Product milk = f.h.store.products.at(0);
    // A QPointer, because an accepted save may close and delete the dialog; it then turns null
    // instead of dangling.
    QPointer<QWidget> content;
    QPushButton* save = nullptr;
    switch (Dialog(dialog)) {
      case Dialog::ProductForm:
        content = f.openForm(milk);
        save = f.find<QPushButton>(QStringLiteral("productSaveButton"));
        break;
      case Dialog::AddStock: {
        async::start(AddStockDialog::show(f.page, *f.container, milk), QStringLiteral("add stock"));
        auto* addStock = f.dialog<AddStockDialog>();
        content = addStock;
        save = addStock ? addStock->saveButton() : nullptr;
        break;
      }
      case Dialog::StockIn: {
        f.open<StockScreen>();
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("addStockInButton")), Qt::LeftButton);
        auto* stockIn = f.dialog<AddStockInDialog>();
        QVERIFY(stockIn);
        // Hands the product over directly and fills in the quantity, so the price typed below is
        // the only thing that can be refused.
        stockIn->onProductSelected(milk);
        f.find<QLineEdit>(QStringLiteral("stockInQuantityField"))->setText(QStringLiteral("3"));
        content = stockIn;
        save = stockIn->saveButton();
        break;
      }
    }
    QVERIFY(content && save);
    type(f.field(field.toLatin1().constData()), typed);
    QTest::mouseClick(save, Qt::LeftButton);
    // Each error label is named after its field with "Error" added, for example
    // "costPriceFieldError".
    const QPointer<QLabel> shown = f.find<QLabel>(field + QStringLiteral("Error"));
    QVERIFY(shown);
    if (accepted) {
      QTRY_VERIFY(!f.writes().isEmpty());
      const Json body = Json::parse(f.writes().first().body.toStdString());
      // "1,250.00" must arrive as the number 1250, under the key of the very field it was typed
      // into.
      QCOMPARE(body.at(key.toStdString()).get<double>(), 1250.0);
      QVERIFY(!shown || !shown->isVisible());  // the product form closes once saved
      return;
    }
    QTRY_VERIFY(shown->isVisible());
    QCOMPARE(shown->text(), error);
    QVERIFY(content && content->isVisible());
    QVERIFY(f.writes().isEmpty());
  }

  // With the keyboard alone: the refused price says so, and mended it is sent.
  void theAddStockPriceIsMendedWithTheKeyboardAlone() {
    FormHarness f(QSize(1280, 800), QStringLiteral("g1"));
    async::start(AddStockDialog::show(f.page, *f.container, f.h.store.products.at(0)), QStringLiteral("add stock"));
    QVERIFY(f.dialog<AddStockDialog>());
    QLineEdit* quantity = f.field("addStockQuantity");
    QTRY_VERIFY(quantity->hasFocus());
    // Expects the focus in the quantity field and brings it back there, so it can be called again
    // after a refusal. Tab leads to the price, Ctrl+A lets the new text replace the old, Backtab
    // returns, and Return in the quantity field submits. Keys go to whichever widget has the
    // focus, so a wrong tab order fails the checks.
    auto typeIntoPrice = [&](const QString& text) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_VERIFY(f.field("addStockBuyingPrice")->hasFocus());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), text);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QTRY_VERIFY(quantity->hasFocus());
      QTest::keyClick(quantity, Qt::Key_Return);
    };
    typeIntoPrice(QStringLiteral("12,50"));
    auto* error = f.find<QLabel>(QStringLiteral("addStockBuyingPriceError"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Enter a valid buying price"));
    QVERIFY(f.writes().isEmpty());
    typeIntoPrice(QStringLiteral("12.50"));
    QTRY_VERIFY(!f.writes().isEmpty());
    QCOMPARE(Json::parse(f.writes().first().body.toStdString()).at("buyingPrice").get<double>(), 12.5);
    // The error from the first try has to go away once the price is mended.
    QVERIFY(!error->isVisible());
  }

  void theAddStockDialogChecksTheQuantityAndRaisesTheStockLocallyWithoutAGroup() {
    FormHarness f;
    // This copy says 4 in stock while the stored list says 20. The final 25 shows that the 5 are
    // added to the list's quantity; counting from the dialog's copy would give 9.
    Product milk = product("milk", "Fresh Milk", 4);
    milk.unit = QStringLiteral("ltr");
    async::start(AddStockDialog::show(f.page, *f.container, milk), QStringLiteral("add stock"));
    auto* dialog = f.dialog<AddStockDialog>();
    QVERIFY(dialog);
    QCOMPARE(f.field("addStockQuantity")->text(), QStringLiteral("1"));
    QCOMPARE(f.field("addStockBuyingPrice")->text(), QStringLiteral("80.0"));
    type(f.field("addStockQuantity"), QStringLiteral("0"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(f.waitForSnack(QStringLiteral("Enter a valid quantity")));
    type(f.field("addStockQuantity"), QStringLiteral("5"));
    // With the unit emptied the product's own is used, as "ltr" in the message below shows.
    type(f.field("addStockUnit"), QString());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(f.waitForSnack(QStringLiteral("Added 5 ltr to Fresh Milk")));
    QVERIFY(!f.window->findChild<AddStockDialog*>());
    QCOMPARE(f.named(QStringLiteral("Fresh Milk"))->quantity, qint64(25));  // 20 in the list, without a group
  }

  // A delivery recorded from a product's tile shows in the stock-in list that is open
  // behind the products screen, without waiting for its next poll.
  void anAddStockFromATileShowsInTheStockInList() {
    // The fake service hands out its queued answers in order, so the order of the enqueue calls
    // has to match the order of the requests: two stock lists, the products, the stock-in, then
    // the stock list again.
    ScreenHarness s(QSize(1280, 800), QStringLiteral("g1"));
    const FakeHttpService::Answer empty =
        FakeHttpService::json(200, Json{{"stockIn", Json::array()}, {"stockOut", Json::array()}});
    s.h.fake.enqueue(empty);  // the first fetches of both tabs
    s.h.fake.enqueue(empty);
    s.open<StockScreen>();
    // Both empty answers are used up before the products answer is queued, so that one goes to the
    // products screen.
    QVERIFY(s.h.waitForRequests(2));
    auto* stockIn = s.find<QListView>(QStringLiteral("stockInList"));
    QCOMPARE(stockIn->model()->rowCount(), 0);
    s.h.fake.enqueue(FakeHttpService::json(
        200, Json{{"products", {Json{{"id", "milk"}, {"name", "Fresh Milk"}, {"quantity", 4}, {"measuring_unit", "ltr"}}}}}));
    auto* products = s.open<ProductsScreen>();
    QTRY_COMPARE(products->filter()->rowCount(), 1);
    ScreenHarness::clickTile(products, 0, true);
    auto* dialog = s.dialog<AddStockDialog>();
    QVERIFY(dialog);
    type(s.find<QLineEdit>(QStringLiteral("addStockQuantity")), QStringLiteral("5"));
    // Both answers are queued before the click, since the list is fetched again right after the
    // stock-in is accepted.
    s.h.fake.enqueue(FakeHttpService::json(201, Json{{"id", "in1"}}));  // the stock-in
    s.h.fake.enqueue(FakeHttpService::json(
        200, Json{{"stockIn", {Json{{"id", "in1"}, {"name", "Fresh Milk"}, {"measuring_unit", "ltr"}, {"quantity", 5},
                                    {"date", QDateTime::currentMSecsSinceEpoch()}}}}}));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(s.waitForSnack(QStringLiteral("Added 5 ltr to Fresh Milk")));
    // The row can only come from the second stock answer, as the first ones were empty.
    QTRY_COMPARE(stockIn->model()->rowCount(), 1);
    // Requests 0 and 1 are the two tabs and 2 is the products list, so the stock-in is at index 3.
    const auto& post = s.h.fake.requests().at(3);
    QCOMPARE(post.method + " " + post.path, QByteArray("POST /groups/g1/stock/in"));
    QVERIFY(!post.json().contains("productName"));
  }
};

// Gate and ProductFormTest declare Q_OBJECT in a .cpp file, so the moc output has to be included
// after them.
VARNOK_TEST_MAIN(ProductFormTest)
#include "product_form_test.moc"
