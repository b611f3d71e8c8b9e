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
    <name>FormFrame</name>
    <message>
        <source>Window contents</source>
        <translation>Содержимое окна</translation>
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
    <name>QMessageBox</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tasks</source>
        <translation>Задачи</translation>
    </message>
    <message>
        <source>The bank's tasks; the selected one is shown in the panes</source>
        <translation>Задачи банка; выбранная показана на страницах ниже</translation>
    </message>
    <message>
        <source>Answers</source>
        <translation>Ответы</translation>
    </message>
    <message>
        <source>The selected task's answers</source>
        <translation>Ответы выбранной задачи</translation>
    </message>
    <message>
        <source>Question page</source>
        <translation>Страница вопроса</translation>
    </message>
    <message>
        <source>The selected task's question</source>
        <translation>Вопрос выбранной задачи</translation>
    </message>
    <message>
        <source>Answers page</source>
        <translation>Страница ответов</translation>
    </message>
    <message>
        <source>The selected task's answers, the right ones marked</source>
        <translation>Ответы выбранной задачи, правильные отмечены</translation>
    </message>
    <message>
        <source>Task navigator</source>
        <translation>Навигатор задач</translation>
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
        <translation>Н&amp;едавние</translation>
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
        <source>QEL viewer %1

Shows question banks whose pages are stored enciphered.

Built with:
</source>
        <translation>Просмотрщик QEL %1

Показывает банки вопросов, страницы которых хранятся зашифрованными.

Собран с:
</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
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