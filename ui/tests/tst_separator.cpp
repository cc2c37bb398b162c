// The decimal separator: calc's table against Qt's own locale data, and the window,
// the command-line tool and calc agreeing for every environment tried, whether or not
// its locale is installed on this machine.
#include "formdriver.h"
#include "zavcalc/numberformat.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <string_view>

namespace {

QString FromCalc(const QString& localeName)
{
    return QString::fromStdString(calc::DecimalSeparatorOfLocale(localeName.toStdString()));
}

// Every language, script and territory Qt has a code for; AnyScript and AnyTerritory
// stand for a name without that part.
QList<QLocale::Language> Languages()
{
    QList<QLocale::Language> languages;
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l)
        if (!QLocale::languageToCode(QLocale::Language(l)).isEmpty())
            languages << QLocale::Language(l);
    return languages;
}

QList<QLocale::Territory> Territories()
{
    QList<QLocale::Territory> territories{QLocale::AnyTerritory};
    for (int t = QLocale::AnyTerritory + 1; t <= QLocale::LastTerritory; ++t)
        if (!QLocale::territoryToCode(QLocale::Territory(t)).isEmpty())
            territories << QLocale::Territory(t);
    return territories;
}

QString Name(QLocale::Language language, QLocale::Script script, QLocale::Territory territory)
{
    QString name = QLocale::languageToCode(language);
    if (script != QLocale::AnyScript)
        name += u'_' + QLocale::scriptToCode(script);
    if (territory != QLocale::AnyTerritory)
        name += u'_' + QLocale::territoryToCode(territory);
    return name;
}

// Compares calc with QLocale(name) for each name given; names a few of the names that
// differ and counts them all.
class QtComparison {
public:
    void operator()(const QString& name)
    {
        ++count_;
        const QString qt = QLocale(name).decimalPoint();
        const QString ours = FromCalc(name);
        if (ours != qt && wrong_++ < 8)
            examples_ << QStringLiteral("\"%1\": Qt \"%2\", calc \"%3\"").arg(name, qt, ours);
    }
    void operator()(const QStringList& names)
    {
        for (const QString& name : names)
            (*this)(name);
    }
    bool agrees() const { return wrong_ == 0 && count_ > 0; }
    QByteArray report() const
    {
        return QStringLiteral("%1 of %2 names differ, e.g. %3")
            .arg(wrong_)
            .arg(count_)
            .arg(examples_.join(QStringLiteral("; ")))
            .toUtf8();
    }

private:
    long count_ = 0, wrong_ = 0;
    QStringList examples_;
};

// The separator in a result such as "-122160,0000": between the integer digits and
// the four decimals.
QString SeparatorIn(const QString& result)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^-?[0-9]+([^0-9]+)[0-9]{4}$")).match(result);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("(no separator in \"%1\")").arg(result);
}

// A conversion with whole numbers only, so that it reads the same with any separator.
const QStringList kConversion{QStringLiteral("33"), QStringLiteral("56"), QStringLiteral("S"),
                              QStringLiteral("151"), QStringLiteral("10"), QStringLiteral("E")};

// In the child process: the window converts kConversion; prints the latitude result
// it shows and Qt's system separator, one a line.
class WindowReport : public FormDriver {
public:
    int run()
    {
        form_ = std::make_unique<TForm1>();
        form_->show();
        selectStyle(QStringLiteral("ddmmmm"));
        type(QStringLiteral("latd2"), kConversion[0]);
        type(QStringLiteral("latm2"), kConversion[1]);
        pick(QStringLiteral("Lat_pickBox"), kConversion[2]);
        type(QStringLiteral("lond2"), kConversion[3]);
        type(QStringLiteral("lonm2"), kConversion[4]);
        pick(QStringLiteral("Lon_pickBox"), kConversion[5]);
        click(QStringLiteral("Calcllbtn"));
        std::printf("%s\n%s\n", text(QStringLiteral("zavlat1")).toUtf8().constData(),
                    QLocale::system().decimalPoint().toUtf8().constData());
        return 0;
    }
};

constexpr const char* kReportVariable = "ZAVCALC_TEST_SEPARATOR_REPORT";

}  // namespace

class SeparatorTest : public QObject {
    Q_OBJECT

    // Runs `program` with `arguments` in this environment with LC_ALL, LC_NUMERIC and
    // LANG as given (null: unset); returns its standard output's lines.
    static QStringList Run(const QString& program, const QStringList& arguments, const char* all,
                           const char* numeric, const char* lang, const QByteArray& input = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const std::pair<const char*, const char*> variables[] = {
            {"LC_ALL", all}, {"LC_NUMERIC", numeric}, {"LANG", lang}};
        for (const auto& [variable, value] : variables) {
            environment.remove(QString::fromLatin1(variable));
            if (value)
                environment.insert(QString::fromLatin1(variable), QString::fromUtf8(value));
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QString::fromLatin1(kReportVariable), QStringLiteral("1"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForStarted(10000))
            return {QStringLiteral("(could not start %1)").arg(program)};
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return {QStringLiteral("(%1 failed: %2)")
                        .arg(program, QString::fromUtf8(process.readAllStandardError()))};
        return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    // Every locale Qt has data for, by its POSIX name and by its BCP 47 tag.
    void everyQtLocale()
    {
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        QVERIFY(locales.size() > 300);
        QtComparison compare;
        QSet<QString> separators;
        for (const QLocale& locale : locales) {
            compare({locale.name(), locale.bcp47Name(),
                     Name(locale.language(), locale.script(), locale.territory())});
            separators << locale.decimalPoint();
        }
        // Not a table of one separator: full stops, commas and Arabic separators all occur.
        QVERIFY(separators.size() >= 3);
        QVERIFY2(compare.agrees(), compare.report().constData());
    }

    // Every language with every territory, also those with no locale of their own
    // ("de_US", "en_DE"), where Qt falls back.
    void everyLanguageWithEveryTerritory()
    {
        QtComparison compare;
        const QList<QLocale::Territory> territories = Territories();
        for (QLocale::Language language : Languages())
            for (QLocale::Territory territory : territories)
                compare(Name(language, QLocale::AnyScript, territory));
        QVERIFY2(compare.agrees(), compare.report().constData());
    }

    // Every language with every script any locale is written in, alone and with every
    // territory: the script of a language decides ("uz_Arab_UZ"), another is ignored
    // ("en_Cyrl_DK").
    void everyLanguageWithScripts()
    {
        QSet<QLocale::Script> scripts;
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
            scripts << locale.script();
        scripts << QLocale::DeseretScript << QLocale::HebrewScript;
        const QList<QLocale::Territory> territories = Territories();
        QtComparison compare;
        for (QLocale::Language language : Languages())
            for (QLocale::Script script : scripts)
                for (QLocale::Territory territory : territories)
                    compare(Name(language, script, territory));
        QVERIFY2(compare.agrees(), compare.report().constData());
    }

    // Names as they come from environments and browsers: codesets, modifiers, other
    // part separators, other cases, two- and three-letter codes, legacy codes, and
    // names that are no locale at all.
    void namesAsWritten()
    {
        QStringList names{QString(), "C", "c", "POSIX", "posix", "C.UTF-8", "C.utf8", "en_US.UTF-8",
                          "de_DE.UTF-8", "de_DE@euro", "de_DE.ISO-8859-15@euro", "sr_RS@latin",
                          "uz_UZ@cyrillic", "en_DK", "pt_BR", "xx_YY", "de-DE", "de_de", "DE_DE",
                          "deu_DE", "ger_DE", "no_NO", "nb_NO", "iw_IL", "in_ID", "tl_PH", "sh_RS",
                          "mo_MD", "ji", "zh_Hant_TW", "zh-Hant-TW", "zh_hant_TW", "zh_HANT_TW",
                          "sr_Latn", "sr_latn_RS", "es_419", "es-419", "es_419.UTF-8", "es_1",
                          "es_4190", "en_Zzzz_DK", "en_Latn_DK", "en_latn_DK", "en_DNK", "en__DK",
                          "en_DK!", "en_DK_US", "en_US_DK", "en_US@DK", "_DK", "-", "de!", "d",
                          "deut_DE", "de_", "de.", "de_DE.", "en.DK", "en@DK", "fa_IR", "fa",
                          "ar_EG", "ar_MA", "ar", "ps_AF", "ckb", "ur_IN", "en_US_POSIX",
                          "de_DE\xc3\xa4", "\xc3\xa4" "de_DE", " de_DE", "de_DE ", "uz_Arab_AF",
                          "uz_Cyrl_AF", "az_IR", "az_Latn_IR"};
        // Every locale's name with each kind of suffix, part separator and case.
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const QString name = locale.name();
            names << name + ".UTF-8" << name + "@euro" << name + ".ISO-8859-1@latin"
                  << QString(name).replace(u'_', u'-') << QString(name).replace(u'_', u'.')
                  << QString(name).replace(u'_', u'@') << name.toLower() << name.toUpper()
                  << name + "_XX" << name + "!" << "x" + name;
        }
        QtComparison compare;
        compare(names);
        QVERIFY2(compare.agrees(), compare.report().constData());
    }

    // The window (a child process running it), zavcalc-cli and calc give the same
    // separator for each environment, and it is Qt's. None of these locales need be
    // installed: most are not on a build machine.
    void windowToolAndCalcAgree_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("numeric");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("expected");
        // "-" stands for an unset variable.
        const struct {
            const char *all, *numeric, *lang, *expected;
        } rows[] = {
            {"-", "-", "de_DE.UTF-8", ","},
            {"fr_FR.UTF-8", "-", "en_US.UTF-8", ","},
            {"", "nl_NL", "en_US.UTF-8", ","},
            {"-", "", "ru_RU.UTF-8", ","},
            {"-", "C.UTF-8", "ru_RU.UTF-8", "."},
            {"C", "de_DE.UTF-8", "de_DE.UTF-8", "."},
            {"en_US.UTF-8", "fr_FR.UTF-8", "-", "."},
            {"-", "-", "fa_IR", "\xd9\xab"},
            {"-", "ar_EG.UTF-8", "-", "\xd9\xab"},
            {"-", "-", "de_CH.UTF-8", "."},
            {"-", "en_DK.UTF-8", "en_US.UTF-8", ","},
            {"-", "-", "sr_RS@latin", ","},
            {"es_MX.UTF-8", "-", "es_ES.UTF-8", "."},
            {"-", "-", "pt_BR", ","},
            {"-", "-", "xx_YY.UTF-8", "."},
            {"-", "-", "POSIX", "."},
            {"", "", "", "."},
            {"-", "-", "-", "."},
        };
        for (const auto& row : rows) {
            const auto value = [](const char* v) { return QByteArray(v); };
            QTest::addRow("LC_ALL=%s LC_NUMERIC=%s LANG=%s", row.all, row.numeric, row.lang)
                << value(row.all) << value(row.numeric) << value(row.lang)
                << QString::fromUtf8(row.expected);
        }
    }

    void windowToolAndCalcAgree()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, numeric);
        QFETCH(QByteArray, lang);
        QFETCH(QString, expected);
        const auto variable = [](const QByteArray& v) { return v == "-" ? nullptr : v.constData(); };

        // calc's rule, fed as the programs feed it.
        const auto orEmpty = [](const QByteArray& v) {
            return v == "-" ? std::string_view() : std::string_view(v.constData());
        };
        const QString fromCalc = QString::fromStdString(calc::DecimalSeparatorOfLocale(
            calc::NumericLocaleName(orEmpty(all), orEmpty(numeric), orEmpty(lang))));
        QCOMPARE(fromCalc, expected);

        // The window, in a process of its own with that environment.
        const QStringList window = Run(QCoreApplication::applicationFilePath(), {}, variable(all),
                                       variable(numeric), variable(lang));
        QVERIFY2(window.size() == 2, qPrintable(window.join(u'\n')));
        QCOMPARE(window[1], expected);               // Qt's own QLocale::system()
        QCOMPARE(SeparatorIn(window[0]), expected);  // what the window wrote

        // The tool, the same conversion.
        const QStringList tool =
            Run(QStringLiteral(ZAVCALC_CLI), {}, variable(all), variable(numeric), variable(lang),
                ("convert dm " + kConversion.join(u' ') + "\n").toUtf8());
        QVERIFY2(tool.size() == 1, qPrintable(tool.join(u'\n')));
        QCOMPARE(SeparatorIn(tool[0].section(u'\t', 0, 0)), expected);
        QCOMPARE(tool[0].section(u'\t', 0, 0), window[0]);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kReportVariable))
        return WindowReport().run();
    SeparatorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_separator.moc"
