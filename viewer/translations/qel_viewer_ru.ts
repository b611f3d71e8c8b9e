<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AnswerBlocks</name>
    <message>
        <source>right answer</source>
        <translation>правильный ответ</translation>
    </message>
</context>
<context>
    <name>BankKeyCheck</name>
    <message>
        <source>The first %1 pages do not decipher as text under this prefix.</source>
        <translation>Первые страницы (%1) не расшифровываются как текст с этим префиксом.</translation>
    </message>
</context>
<context>
    <name>BrowserPane</name>
    <message>
        <source>it needed more than the %1 MiB of memory a page may take</source>
        <translation>ей понадобилось больше %1 МиБ памяти, допустимых для страницы</translation>
    </message>
    <message>
        <source>it stopped answering for %1 s</source>
        <translation>она не отвечала %1 с</translation>
    </message>
    <message>
        <source>its renderer crashed</source>
        <translation>процесс её отрисовки аварийно завершился</translation>
    </message>
    <message>
        <source>This page was stopped: %1.%2</source>
        <translation>Эта страница остановлена: %1.%2</translation>
    </message>
    <message>
        <source> It is shown once more.</source>
        <translation> Она показана ещё раз.</translation>
    </message>
</context>
<context>
    <name>BrowserSandbox</name>
    <message>
        <source>The viewer is running as root, and its browser panes cannot run as root with their sandbox on. Run it as an ordinary user, or, if root is meant, switch the sandbox off for this run: QTWEBENGINE_DISABLE_SANDBOX=1 %1 (scripts/run.sh does so for root).</source>
        <translation>Просмотрщик запущен от имени root, а его панели браузера не могут работать от root с включённой песочницей. Запустите его от имени обычного пользователя или, если root нужен намеренно, отключите песочницу для этого запуска: QTWEBENGINE_DISABLE_SANDBOX=1 %1 (scripts/run.sh делает так для root).</translation>
    </message>
</context>
<context>
    <name>Connection</name>
    <message>
        <source>The database connection is not open</source>
        <translation>Соединение с базой данных не открыто</translation>
    </message>
</context>
<context>
    <name>EditHistory</name>
    <message>
        <source>%1 was deleted by another user since</source>
        <translation>%1: с тех пор удалено другим пользователем</translation>
    </message>
    <message>
        <source>%1 was changed by another user since</source>
        <translation>%1: с тех пор изменено другим пользователем</translation>
    </message>
    <message>
        <source>%1: %2 would overwrite their change.</source>
        <translation>%1: «%2» запишет поверх его изменения.</translation>
    </message>
</context>
<context>
    <name>Field</name>
    <message>
        <source>Field &quot;%1&quot; of table &quot;%2&quot; does not hold a whole number</source>
        <translation>Поле «%1» таблицы «%2» содержит не целое число</translation>
    </message>
    <message>
        <source>Field &quot;%1&quot; of table &quot;%2&quot; holds %3, outside the 32-bit range</source>
        <translation>Поле «%1» таблицы «%2» содержит %3 — за пределами 32-битного диапазона</translation>
    </message>
</context>
<context>
    <name>FileLimit</name>
    <message>
        <source>The viewer cannot start its page panes: it may open only %1 files at once (ulimit -n), and it needs %2. Raise the limit (e.g. ulimit -n 1024) and start it again.</source>
        <translation>Просмотрщик не может запустить панели страниц: ему разрешено открывать одновременно не больше %1 файлов (ulimit -n), а нужно %2. Увеличьте предел (например, ulimit -n 1024) и запустите его снова.</translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Find in pages</source>
        <translation>Найти на страницах</translation>
    </message>
    <message>
        <source>Previous match (Shift+Enter, Shift+F3)</source>
        <translation>Предыдущее совпадение (Shift+Enter, Shift+F3)</translation>
    </message>
    <message>
        <source>Next match (Enter, F3)</source>
        <translation>Следующее совпадение (Enter, F3)</translation>
    </message>
    <message>
        <source>Close (Esc)</source>
        <translation>Закрыть (Esc)</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Совпадений нет</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Предыдущее совпадение</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Следующее совпадение</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>Закрыть панель поиска</translation>
    </message>
</context>
<context>
    <name>FindReplaceBar</name>
    <message>
        <source>Find</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>Replace with</source>
        <translation>Заменить на</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Replace all</source>
        <translation>Заменить все</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Не найдено</translation>
    </message>
    <message>
        <source>%1 replaced</source>
        <translation>Заменено: %1</translation>
    </message>
</context>
<context>
    <name>FormFrame</name>
    <message>
        <source>Window contents</source>
        <translation>Содержимое окна</translation>
    </message>
</context>
<context>
    <name>Guarded</name>
    <message>
        <source>Out of memory: the action was stopped; what the window shows is kept.</source>
        <translation>Не хватило памяти: действие остановлено, показанное в окне сохранено.</translation>
    </message>
    <message>
        <source>An unexpected error stopped the action; what the window shows is kept.</source>
        <translation>Непредвиденная ошибка остановила действие, показанное в окне сохранено.</translation>
    </message>
</context>
<context>
    <name>KeyPrefixNotice</name>
    <message>
        <source>the environment variable %1 or the settings file %2</source>
        <translation>переменной окружения %1 или файла настроек %2</translation>
    </message>
    <message>
        <source>&lt;b&gt;These pages do not look like text:&lt;/b&gt; the %1 is probably wrong</source>
        <translation>&lt;b&gt;Эти страницы не похожи на текст:&lt;/b&gt; вероятно, неверен параметр %1</translation>
    </message>
    <message>
        <source>Close this notice</source>
        <translation>Закрыть это уведомление</translation>
    </message>
    <message>
        <source>. Use File &gt; Forget this bank&apos;s key and open the bank again.</source>
        <translation>. Выберите «Файл &gt; Забыть ключ этого банка» и откройте банк снова.</translation>
    </message>
    <message>
        <source>The %1 was taken from %2. Forget this bank&apos;s key (File menu) and open the bank again to be asked for it, or set the right one there.</source>
        <translation>Параметр %1 взят из %2. Забудьте ключ этого банка (меню «Файл») и откройте банк снова, чтобы ввести его, или укажите там правильный.</translation>
    </message>
</context>
<context>
    <name>LeavingPrompt</name>
    <message>
        <source>refresh</source>
        <translation>обновить</translation>
    </message>
    <message>
        <source>close the window</source>
        <translation>закрыть окно</translation>
    </message>
    <message>
        <source>edit another page</source>
        <translation>изменить другую страницу</translation>
    </message>
    <message>
        <source>save the page</source>
        <translation>сохранить страницу</translation>
    </message>
    <message>
        <source>show another task</source>
        <translation>показать другую задачу</translation>
    </message>
    <message>
        <source>close the editor</source>
        <translation>закрыть редактор</translation>
    </message>
    <message>
        <source>open another database</source>
        <translation>открыть другую базу данных</translation>
    </message>
</context>
<context>
    <name>NavigatorKeys</name>
    <message>
        <source>First task</source>
        <translation>Первая задача</translation>
    </message>
    <message>
        <source>Previous task</source>
        <translation>Предыдущая задача</translation>
    </message>
    <message>
        <source>Next task</source>
        <translation>Следующая задача</translation>
    </message>
    <message>
        <source>Last task</source>
        <translation>Последняя задача</translation>
    </message>
    <message>
        <source>Insert task</source>
        <translation>Вставить задачу</translation>
    </message>
    <message>
        <source>Delete task...</source>
        <translation>Удалить задачу...</translation>
    </message>
    <message>
        <source>Edit task</source>
        <translation>Изменить задачу</translation>
    </message>
    <message>
        <source>Post edit</source>
        <translation>Сохранить изменения</translation>
    </message>
    <message>
        <source>Cancel edit</source>
        <translation>Отменить изменения</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Обновить</translation>
    </message>
</context>
<context>
    <name>OpenDatabaseDialog</name>
    <message>
        <source>Open database</source>
        <translation>Открыть базу данных</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Обзор...</translation>
    </message>
    <message>
        <source>File (SQLite, Jet):</source>
        <translation>Файл (SQLite, Jet):</translation>
    </message>
    <message>
        <source>or PostgreSQL URI:</source>
        <translation>или URI PostgreSQL:</translation>
    </message>
    <message>
        <source>Question banks (*.sqlite *.sqlite3 *.db *.mdb);;SQLite files (*.sqlite *.sqlite3 *.db);;Jet files (*.mdb);;All files (*)</source>
        <translation>Банки вопросов (*.sqlite *.sqlite3 *.db *.mdb);;Файлы SQLite (*.sqlite *.sqlite3 *.db);;Файлы Jet (*.mdb);;Все файлы (*)</translation>
    </message>
</context>
<context>
    <name>PageDirectory</name>
    <message>
        <source>it is not a directory</source>
        <translation>это не каталог</translation>
    </message>
    <message>
        <source>it belongs to another user</source>
        <translation>он принадлежит другому пользователю</translation>
    </message>
    <message>
        <source>the program is installed in %1, which is not written to</source>
        <translation>программа установлена в %1, а туда ничего не записывается</translation>
    </message>
    <message>
        <source>the program&apos;s directory %1 cannot be written</source>
        <translation>в каталог программы %1 нельзя записывать</translation>
    </message>
    <message>
        <source>Pages are written to %1 (%2).</source>
        <translation>Страницы записываются в %1 (%2).</translation>
    </message>
    <message>
        <source>No page directory could be made (%1).</source>
        <translation>Не удалось создать каталог для страниц (%1).</translation>
    </message>
</context>
<context>
    <name>PageEditing</name>
    <message>
        <source>the page editor</source>
        <translation>редактор страниц</translation>
    </message>
    <message>
        <source>Page changed by another user</source>
        <translation>Страницу изменил другой пользователь</translation>
    </message>
    <message>
        <source>

Show their page (your text stays in a second tab of the editor), or overwrite it with yours?</source>
        <translation>

Показать их страницу (ваш текст останется на второй вкладке редактора) или записать поверх неё вашу?</translation>
    </message>
    <message>
        <source>Show their page</source>
        <translation>Показать их страницу</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Записать поверх</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Вернуться</translation>
    </message>
    <message>
        <source>the question page of task %1</source>
        <translation>страница вопроса задачи %1</translation>
    </message>
    <message>
        <source>the page of answer %1 of task %2</source>
        <translation>страница ответа %1 задачи %2</translation>
    </message>
    <message>
        <source>Edit question page</source>
        <translation>Изменить страницу вопроса</translation>
    </message>
    <message>
        <source>Edit answer page</source>
        <translation>Изменить страницу ответа</translation>
    </message>
    <message>
        <source>There is no task to edit: add one first (Insert in the tasks grid).</source>
        <translation>Нет задачи для изменения: сначала добавьте её (Insert в таблице задач).</translation>
    </message>
    <message>
        <source>This task has no answer to edit: add one first (Insert in the answers grid).</source>
        <translation>У этой задачи нет ответа для изменения: сначала добавьте его (Insert в таблице ответов).</translation>
    </message>
    <message>
        <source>This %1&apos;s page cannot be written: %2 (a page&apos;s key is made from a whole-number Id).</source>
        <translation>Страницу нельзя записать (%1): %2 (ключ страницы строится из целочисленного Id).</translation>
    </message>
    <message>
        <source>The %1 with Id %2 is no longer in the database (another user deleted it?).</source>
        <translation>Записи (%1) с Id %2 больше нет в базе данных (её удалил другой пользователь?).</translation>
    </message>
    <message>
        <source>The %1 with Id %2 was deleted by another user: there is no page of theirs to show. Your text stays in the editor.</source>
        <translation>Запись (%1) с Id %2 удалена другим пользователем: показать их страницу нельзя. Ваш текст остаётся в редакторе.</translation>
    </message>
    <message>
        <source>%1 in the settings file %2 is &quot;%3&quot;, which is none of %4</source>
        <translation>%1 в файле настроек %2 равно «%3», а это ни одно из значений %4</translation>
    </message>
</context>
<context>
    <name>PageEditor</name>
    <message>
        <source>The page has changes that are not saved. Save them before you %1?</source>
        <translation>На странице есть несохранённые изменения. Сохранить их, прежде чем %1?</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Отбросить</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Вернуться</translation>
    </message>
    <message>
        <source>The page is in %1, which has no %2. Save it in UTF-8 instead (its declared charset changed to say so)?</source>
        <translation>Страница в кодировке %1, в которой нет %2. Сохранить её в UTF-8 (с соответственно исправленной объявленной кодировкой)?</translation>
    </message>
    <message>
        <source>Save in UTF-8</source>
        <translation>Сохранить в UTF-8</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Страница</translation>
    </message>
    <message>
        <source>Edit %1</source>
        <translation>Правка: %1</translation>
    </message>
    <message>
        <source>, not saved</source>
        <translation>, не сохранено</translation>
    </message>
    <message>
        <source>Read-only: </source>
        <translation>Только чтение: </translation>
    </message>
    <message>
        <source>Some bytes of this page are not valid %1: they are shown as � and saved so.</source>
        <translation>Некоторые байты этой страницы недопустимы в %1: они показаны как � и так же будут сохранены.</translation>
    </message>
    <message>
        <source>Your text (not saved)</source>
        <translation>Ваш текст (не сохранён)</translation>
    </message>
    <message>
        <source>The preview cannot be shown: </source>
        <translation>Предпросмотр показать нельзя: </translation>
    </message>
    <message>
        <source>Page source</source>
        <translation>Исходный текст страницы</translation>
    </message>
    <message>
        <source>Page sources</source>
        <translation>Исходные тексты страницы</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Предпросмотр</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>&amp;Convert to UTF-8</source>
        <translation>&amp;Преобразовать в UTF-8</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Вернуть</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Найти</translation>
    </message>
    <message>
        <source>R&amp;eplace</source>
        <translation>За&amp;менить</translation>
    </message>
</context>
<context>
    <name>PlainMessageBox</name>
    <message>
        <source>
... (%1 more characters under Show Details)</source>
        <translation>
... (ещё символов: %1 — в подробностях)</translation>
    </message>
    <message>
        <source>
... (%1 more characters not shown)</source>
        <translation>
... (ещё символов не показано: %1)</translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>SearchPanel</name>
    <message>
        <source>caption</source>
        <translation>заголовок</translation>
    </message>
    <message>
        <source>question</source>
        <translation>вопрос</translation>
    </message>
    <message>
        <source>answer %1 caption</source>
        <translation>заголовок ответа %1</translation>
    </message>
    <message>
        <source>answer %1</source>
        <translation>ответ %1</translation>
    </message>
    <message>
        <source>1 result</source>
        <translation>1 результат</translation>
    </message>
    <message numerus="yes">
        <source>%n results</source>
        <translation>
            <numerusform>%n результат</numerusform>
            <numerusform>%n результата</numerusform>
            <numerusform>%n результатов</numerusform>
        </translation>
    </message>
    <message>
        <source>Find in &amp;all tasks...</source>
        <translation>Найти во &amp;всех задачах...</translation>
    </message>
    <message>
        <source>Find in every task</source>
        <translation>Найти во всех задачах</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Искать</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Остановить</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>С учётом регистра</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>Слово целиком</translation>
    </message>
    <message>
        <source>Regex</source>
        <translation>Рег. выражение</translation>
    </message>
    <message>
        <source>A regular expression (Perl syntax)</source>
        <translation>Регулярное выражение (синтаксис Perl)</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>Заголовки</translation>
    </message>
    <message>
        <source>Questions</source>
        <translation>Вопросы</translation>
    </message>
    <message>
        <source>Answers</source>
        <translation>Ответы</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Задача</translation>
    </message>
    <message>
        <source>Caption</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Где</translation>
    </message>
    <message>
        <source>Snippet</source>
        <translation>Фрагмент</translation>
    </message>
    <message>
        <source>Choose where to search: captions, questions or answers.</source>
        <translation>Выберите, где искать: в заголовках, вопросах или ответах.</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <source>Searching... </source>
        <translation>Поиск... </translation>
    </message>
    <message>
        <source>The search failed: </source>
        <translation>Поиск не удался: </translation>
    </message>
    <message>
        <source>Stopped: </source>
        <translation>Остановлено: </translation>
    </message>
    <message>
        <source>No results</source>
        <translation>Ничего не найдено</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Результаты поиска</translation>
    </message>
    <message>
        <source>%1 of %2 shown</source>
        <translation>показано %1 из %2</translation>
    </message>
    <message>
        <source>; %1 not searched to the end (the pattern is too costly there): a match may be missing</source>
        <translation>; не просмотрено до конца: %1 (там образец слишком затратен) — совпадение может быть пропущено</translation>
    </message>
    <message>
        <source>1 page or caption</source>
        <translation>1 страница или заголовок</translation>
    </message>
    <message>
        <source>%1 pages or captions</source>
        <translation>страниц или заголовков: %1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tasks</source>
        <translation>Задачи</translation>
    </message>
    <message>
        <source>The bank&apos;s tasks; the selected one is shown in the panes</source>
        <translation>Задачи банка; выбранная показана на страницах ниже</translation>
    </message>
    <message>
        <source>Answers</source>
        <translation>Ответы</translation>
    </message>
    <message>
        <source>The selected task&apos;s answers</source>
        <translation>Ответы выбранной задачи</translation>
    </message>
    <message>
        <source>Question page</source>
        <translation>Страница вопроса</translation>
    </message>
    <message>
        <source>The selected task&apos;s question</source>
        <translation>Вопрос выбранной задачи</translation>
    </message>
    <message>
        <source>Answers page</source>
        <translation>Страница ответов</translation>
    </message>
    <message>
        <source>The selected task&apos;s answers, the right ones marked</source>
        <translation>Ответы выбранной задачи, правильные отмечены</translation>
    </message>
    <message>
        <source>Task navigator</source>
        <translation>Навигатор задач</translation>
    </message>
    <message>
        <source>Read-only database: this database is opened for reading only, editing is off.</source>
        <translation>База данных только для чтения: эта база открыта только для чтения, изменения отключены.</translation>
    </message>
    <message>
        <source>Read-only database: this file is opened for reading only, editing is off.</source>
        <translation>База данных только для чтения: этот файл открыт только для чтения, изменения отключены.</translation>
    </message>
    <message>
        <source>Read-only database</source>
        <translation>Только для чтения</translation>
    </message>
    <message>
        <source> Overwrite it?</source>
        <translation> Записать поверх?</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Вернуть</translation>
    </message>
</context>
<context>
    <name>Table</name>
    <message>
        <source>Table &quot;%1&quot; is not open</source>
        <translation>Таблица «%1» не открыта</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot; has no field &quot;%2&quot;</source>
        <translation>В таблице «%1» нет поля «%2»</translation>
    </message>
    <message>
        <source>Filter &quot;%1&quot; refused: table &quot;%2&quot; has no field &quot;%3&quot;</source>
        <translation>Фильтр «%1» отклонён: в таблице «%2» нет поля «%3»</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot;: this row was deleted by another user after the list was read, so it cannot be %2. Refresh shows the table as it is now.</source>
        <translation>Таблица «%1»: эту строку удалил другой пользователь после чтения списка, поэтому действие невозможно (%2). «Обновить» покажет таблицу в её нынешнем виде.</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot; is read-only: cannot %2</source>
        <translation>Таблица «%1» только для чтения: действие невозможно (%2)</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot; has no field number %2</source>
        <translation>В таблице «%1» нет поля с номером %2</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot;: the row was saved, but the table could not be read again (%2). Refresh shows the row.</source>
        <translation>Таблица «%1»: строка сохранена, но перечитать таблицу не удалось (%2). «Обновить» покажет строку.</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot; has no row to delete</source>
        <translation>В таблице «%1» нет строки для удаления</translation>
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>(not read)</source>
        <translation>(не прочитано)</translation>
    </message>
    <message>
        <source>Deleted by another user after the list was read. Refresh shows the table as it is now.</source>
        <translation>Удалено другим пользователем после чтения списка. «Обновить» покажет таблицу в её нынешнем виде.</translation>
    </message>
    <message>
        <source>Changed by another user after it was first read: shown with its values as they are now. Refresh reads the whole table afresh.</source>
        <translation>Изменено другим пользователем после первого чтения: показано с нынешними значениями. «Обновить» перечитает всю таблицу.</translation>
    </message>
    <message>
        <source>Could not be read (%1). The next action tries again.</source>
        <translation>Не удалось прочитать (%1). Следующее действие попробует снова.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid value for field &quot;%2&quot;</source>
        <translation>«%1» — недопустимое значение для поля «%2»</translation>
    </message>
</context>
<context>
    <name>TaskDisplay</name>
    <message>
        <source>&amp;Answers one by one</source>
        <translation>&amp;Ответы по одному</translation>
    </message>
    <message>
        <source>This task was deleted by another user after the list was read: it has no pages. Refresh shows the tasks as they are now.</source>
        <translation>Эту задачу удалил другой пользователь после чтения списка: страниц у неё нет. «Обновить» покажет задачи в их нынешнем виде.</translation>
    </message>
    <message>
        <source>This task was changed by another user after the list was read: it is shown as it is now. Refresh reads all tasks afresh.</source>
        <translation>Эту задачу изменил другой пользователь после чтения списка: она показана в нынешнем виде. «Обновить» перечитает все задачи.</translation>
    </message>
    <message>
        <source>Field &quot;%1&quot; of table &quot;%2&quot; is not a blob field</source>
        <translation>Поле «%1» таблицы «%2» — не двоичное поле</translation>
    </message>
    <message>
        <source>No page shown for %1 of table &quot;%2&quot; (a page&apos;s key is made from a whole-number Id): %3</source>
        <translation>Страница не показана для: %1 таблицы «%2» (ключ страницы строится из целочисленного Id): %3</translation>
    </message>
    <message>
        <source>a row</source>
        <translation>одной строки</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>строк: %1</translation>
    </message>
    <message>
        <source>Field &quot;%1&quot; of row %2 is too large to decipher</source>
        <translation>Поле «%1» строки %2 слишком велико для расшифровки</translation>
    </message>
</context>
<context>
    <name>UnpostedEditPrompts</name>
    <message>
        <source>A row has changes that are not posted yet. Post them before you %1?</source>
        <translation>В строке есть неотправленные изменения. Сохранить их, прежде чем %1?</translation>
    </message>
    <message>
        <source>Post</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Отбросить</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Вернуться</translation>
    </message>
    <message>
        <source>Delete this task? Its answers are deleted with it unless you keep them.</source>
        <translation>Удалить эту задачу? Её ответы будут удалены вместе с ней, если вы их не оставите.</translation>
    </message>
    <message>
        <source>Delete task and answers</source>
        <translation>Удалить задачу и ответы</translation>
    </message>
    <message>
        <source>Delete task only</source>
        <translation>Удалить только задачу</translation>
    </message>
</context>
<context>
    <name>ViewerArguments</name>
    <message>
        <source>Shows the tasks and answers of a question-and-answer database with enciphered pages.

Without DATABASE the database is taken from %1, else from &quot;%2=&quot; in the
settings file %3,
else 1.mdb in the current directory or beside the program, else the demo.
The secrets (%4, %5) come from the environment variables
%6 and %7 or the settings file, or are asked for at start-up;
never from the command line.
QEL_VIEWER_DIAGNOSTICS=1 shows the browser engine&apos;s start-up diagnostics.</source>
        <translation>Показывает задачи и ответы базы вопросов и ответов с зашифрованными страницами.

Без DATABASE база данных берётся из %1, иначе из «%2=» в
файле настроек %3,
иначе 1.mdb в текущем каталоге или рядом с программой, иначе демонстрационная.
Секреты (%4, %5) берутся из переменных окружения
%6 и %7 или из файла настроек либо запрашиваются при запуске;
из командной строки — никогда.
QEL_VIEWER_DIAGNOSTICS=1 показывает диагностику запуска браузерного движка.</translation>
    </message>
    <message>
        <source>The database to open: a file (SQLite or Jet .mdb), or whatever the Database setting accepts.</source>
        <translation>Открываемая база данных: файл (SQLite или Jet .mdb) или всё, что принимает настройка Database.</translation>
    </message>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos; for more information.</source>
        <translation>%1: %2
Подробности: «%1 --help».</translation>
    </message>
    <message>
        <source>one database at most, not %1</source>
        <translation>не больше одной базы данных, а не %1</translation>
    </message>
    <message>
        <source>the database name is empty</source>
        <translation>имя базы данных пустое</translation>
    </message>
</context>
<context>
    <name>ViewerCommands</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>Go to task</source>
        <translation>Перейти к задаче</translation>
    </message>
    <message>
        <source>Task Id:</source>
        <translation>Id задачи:</translation>
    </message>
    <message>
        <source>Save the task&apos;s pages into</source>
        <translation>Сохранить страницы задачи в</translation>
    </message>
    <message>
        <source>Save pages</source>
        <translation>Сохранить страницы</translation>
    </message>
    <message>
        <source>Replace the existing %1?</source>
        <translation>Заменить существующие %1?</translation>
    </message>
    <message>
        <source> and </source>
        <translation> и </translation>
    </message>
    <message>
        <source>Print the task&apos;s pages</source>
        <translation>Печать страниц задачи</translation>
    </message>
    <message>
        <source>Find in pages...</source>
        <translation>Найти на страницах...</translation>
    </message>
    <message>
        <source>Go to task...</source>
        <translation>Перейти к задаче...</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Исходный размер</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Печать...</translation>
    </message>
    <message>
        <source>Save task pages...</source>
        <translation>Сохранить страницы задачи...</translation>
    </message>
    <message>
        <source>There is no task with Id %1.</source>
        <translation>Задачи с Id %1 нет.</translation>
    </message>
    <message>
        <source>No task is shown yet: select one first.</source>
        <translation>Задача ещё не показана: сначала выберите её.</translation>
    </message>
    <message>
        <source>No task is shown</source>
        <translation>Задача не показана</translation>
    </message>
    <message>
        <source>Cannot write the PDF file %1</source>
        <translation>Не удалось записать PDF-файл %1</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Печать не удалась</translation>
    </message>
    <message>
        <source>Printing stopped: the pages were stopped while being printed (%1).</source>
        <translation>Печать прервана: страницы были остановлены во время печати (%1).</translation>
    </message>
    <message>
        <source>Cannot prepare the pages for printing</source>
        <translation>Не удалось подготовить страницы к печати</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Выделить всё</translation>
    </message>
    <message>
        <source>Save pages...</source>
        <translation>Сохранить страницы...</translation>
    </message>
</context>
<context>
    <name>ViewerStartup</name>
    <message>
        <source>Start-up cancelled: the viewer cannot run without its settings.</source>
        <translation>Запуск отменён: просмотрщик не может работать без своих настроек.</translation>
    </message>
    <message>
        <source>The prefix from %1 is wrong for this bank. %2</source>
        <translation>Префикс из %1 не подходит к этому банку. %2</translation>
    </message>
    <message>
        <source>the dialog for %1</source>
        <translation>диалога для %1</translation>
    </message>
</context>
<context>
    <name>qel::viewer::MainMenu</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>П&amp;ереход</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>&amp;Open database...</source>
        <translation>&amp;Открыть базу данных...</translation>
    </message>
    <message>
        <source>Open &amp;recent</source>
        <translation>Открыть &amp;недавние</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>User &amp;guide</source>
        <translation>&amp;Руководство пользователя</translation>
    </message>
    <message>
        <source>&amp;Keys</source>
        <translation>&amp;Клавиши</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;О программе</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Клавиши</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>&amp;Параметры...</translation>
    </message>
    <message>
        <source>QEL viewer %1

Shows question banks whose pages are stored enciphered.

</source>
        <translation>Просмотрщик QEL %1

Показывает банки вопросов, страницы которых хранятся зашифрованными.

</translation>
    </message>
    <message>
        <source>Bank: %3

</source>
        <translation>Банк: %3

</translation>
    </message>
    <message>
        <source>Built with:
</source>
        <translation>Собран с использованием:
</translation>
    </message>
    <message>
        <source>

Each bank&apos;s key is kept in %1.</source>
        <translation>

Ключ каждого банка хранится в %1.</translation>
    </message>
</context>
<context>
    <name>qel::viewer::Navigator</name>
    <message>
        <source>Delete task?</source>
        <translation>Удалить задачу?</translation>
    </message>
</context>
<context>
    <name>qel::viewer::NoticeBand</name>
    <message>
        <source>Bank: %1</source>
        <translation>Банк: %1</translation>
    </message>
</context>
<context>
    <name>qel::viewer::PreferencesDialog</name>
    <message>
        <source>&amp;Answers one by one</source>
        <translation>&amp;Ответы по одному</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>The system&apos;s language</source>
        <translation>Язык системы</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>&amp;Language:</source>
        <translation>&amp;Язык:</translation>
    </message>
    <message>
        <source>Default: the system&apos;s language (from LANG). Menus, messages and the answers view follow it from the next start; the pages do not change.</source>
        <translation>По умолчанию: язык системы (из LANG). Меню, сообщения и вид ответов переходят на него со следующего запуска; страницы не меняются.</translation>
    </message>
    <message>
        <source>Default: off, the answers page. On: the answers one by one, each in a block of its own, the right ones marked (the same as View&apos;s entry).</source>
        <translation>По умолчанию: выключено, показывается страница ответов. Включено: ответы по одному, каждый в своём блоке, правильные отмечены (то же, что пункт меню «Вид»).</translation>
    </message>
</context>
<context>
    <name>qel::viewer::SecretsDialog</name>
    <message>
        <source>Viewer settings</source>
        <translation>Настройки просмотрщика</translation>
    </message>
    <message>
        <source>The viewer needs these settings to open the database and read its pages.</source>
        <translation>Эти настройки нужны, чтобы открыть базу данных и прочитать её страницы.</translation>
    </message>
    <message>
        <source>Content key prefix:</source>
        <translation>Префикс ключа содержимого:</translation>
    </message>
    <message>
        <source>Database password:</source>
        <translation>Пароль базы данных:</translation>
    </message>
    <message>
        <source>Remember in %1 (readable only by you)</source>
        <translation>Запомнить в %1 (читать можете только вы)</translation>
    </message>
    <message>
        <source>%1 of %2 characters</source>
        <translation>%1 из %2 символов</translation>
    </message>
    <message>
        <source>Only printable ASCII characters are allowed</source>
        <translation>Допустимы только печатаемые символы ASCII</translation>
    </message>
    <message>
        <source>Keys for %1</source>
        <translation>Ключи для %1</translation>
    </message>
    <message>
        <source>The viewer needs the keys of %1 to open it and read its pages.</source>
        <translation>Чтобы открыть %1 и прочитать его страницы, нужны его ключи.</translation>
    </message>
    <message>
        <source>Remember the key in %1</source>
        <translation>Запомнить ключ в %1</translation>
    </message>
    <message>
        <source>Open anyway</source>
        <translation>Всё равно открыть</translation>
    </message>
</context>
<context>
    <name>qel::viewer::UserGuide</name>
    <message>
        <source>User guide</source>
        <translation>Руководство пользователя</translation>
    </message>
    <message>
        <source>The user guide is missing from this build.</source>
        <translation>В этой сборке нет руководства пользователя.</translation>
    </message>
</context>
<context>
    <name>qel::viewer::ViewerSession</name>
    <message>
        <source>&amp;Forget this bank&apos;s key</source>
        <translation>&amp;Забыть ключ этого банка</translation>
    </message>
    <message>
        <source>The key of %1 is forgotten (%2). It is asked for the next time the bank is opened.</source>
        <translation>Ключ %1 забыт (%2). Он будет запрошен при следующем открытии банка.</translation>
    </message>
    <message>
        <source>No key of %1 was kept in %2.</source>
        <translation>Ключ %1 не хранился в %2.</translation>
    </message>
</context>
<context>
    <name>qel::viewer::WindowLayout</name>
    <message>
        <source>Divider between the tasks and the answers</source>
        <translation>Разделитель между задачами и ответами</translation>
    </message>
    <message>
        <source>Divider between the tasks and the question page</source>
        <translation>Разделитель между задачами и страницей вопроса</translation>
    </message>
    <message>
        <source>Divider between the answers grid and page</source>
        <translation>Разделитель между таблицей и страницей ответов</translation>
    </message>
</context>
</TS>
