<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
    <context>
        <name>AnalysisExplorer</name>
        <message numerus="yes">
            <source>%n lines</source>
            <translation>
                <numerusform>%n line</numerusform>
                <numerusform>%n lines</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n threads</source>
            <translation>
                <numerusform>%n thread</numerusform>
                <numerusform>%n threads</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Do you want to discard %n minutes of analysis?</source>
            <translation>
                <numerusform>Do you want to discard %n minute of analysis?</numerusform>
                <numerusform>Do you want to discard %n minutes of analysis?</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Annotator</name>
        <message numerus="yes">
            <source>%Ln games analyzed.</source>
            <translation>
                <numerusform>%Ln game analyzed.</numerusform>
                <numerusform>%Ln games analyzed.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n blunders</source>
            <translation>
                <numerusform>%n blunder</numerusform>
                <numerusform>%n blunders</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n mistakes</source>
            <translation>
                <numerusform>%n mistake</numerusform>
                <numerusform>%n mistakes</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n inaccuracies</source>
            <translation>
                <numerusform>%n inaccuracy</numerusform>
                <numerusform>%n inaccuracies</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Clipboard</name>
        <message numerus="yes">
            <source>Paste %Ln games from %1 database</source>
            <translation>
                <numerusform>Paste %Ln game from %1 database</numerusform>
                <numerusform>Paste %Ln games from %1 database</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Database</name>
        <message numerus="yes">
            <source>Pasting %Ln games into %1</source>
            <translation>
                <numerusform>Pasting %Ln game into %1</numerusform>
                <numerusform>Pasting %Ln games into %1</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>DatabaseZerezTab</name>
        <message numerus="yes">
            <source>%Ln games found</source>
            <translation>
                <numerusform>%Ln game found</numerusform>
                <numerusform>%Ln games found</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>EditHeaderDialog</name>
        <message numerus="yes">
            <source>%n extra tags</source>
            <translation>
                <numerusform>%n extra tag</numerusform>
                <numerusform>%n extra tags</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ExportDialog</name>
        <message numerus="yes">
            <source>Selection (%Ln games)</source>
            <translation>
                <numerusform>Selection (%Ln game)</numerusform>
                <numerusform>Selection (%Ln games)</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Filter (%Ln games)</source>
            <translation>
                <numerusform>Filter (%Ln game)</numerusform>
                <numerusform>Filter (%Ln games)</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Database (%Ln games)</source>
            <translation>
                <numerusform>Database (%Ln game)</numerusform>
                <numerusform>Database (%Ln games)</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ExternalProcess</name>
        <message numerus="yes">
            <source>%1 printed %n line(s) longer than %2 bytes; their rest was dropped</source>
            <translation>
                <numerusform>%1 printed %n line longer than %2 bytes; their rest was dropped</numerusform>
                <numerusform>%1 printed %n lines longer than %2 bytes; their rest was dropped</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>GameList</name>
        <message numerus="yes">
            <source>Database %1: all/%Ln games</source>
            <comment>%Ln is number of games in database</comment>
            <translation>
                <numerusform>Database %1: all/%Ln game</numerusform>
                <numerusform>Database %1: all/%Ln games</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Database %1: %L2/%Ln games</source>
            <comment>%2 is number of games in filter, %Ln - in database</comment>
            <translation>
                <numerusform>Database %1: %L2/%Ln game</numerusform>
                <numerusform>Database %1: %L2/%Ln games</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Move %Ln selected games after game %1</source>
            <translation>
                <numerusform>Move %Ln selected game after game %1</numerusform>
                <numerusform>Move %Ln selected games after game %1</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Mark %Ln games for deletion</source>
            <translation>
                <numerusform>Mark %Ln game for deletion</numerusform>
                <numerusform>Mark %Ln games for deletion</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Restore %Ln games</source>
            <translation>
                <numerusform>Restore %Ln game</numerusform>
                <numerusform>Restore %Ln games</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Copy %Ln games to clipboard</source>
            <translation>
                <numerusform>Copy %Ln game to clipboard</numerusform>
                <numerusform>Copy %Ln games to clipboard</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>GameSetExplorer</name>
        <message numerus="yes">
            <source>Last %n years</source>
            <translation>
                <numerusform>Last %n year</numerusform>
                <numerusform>Last %n years</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Current position in %1 database: all/%Ln games</source>
            <comment>%1 is database name, %Ln is number of games in database</comment>
            <translation>
                <numerusform>Current position in %1 database: all/%Ln game</numerusform>
                <numerusform>Current position in %1 database: all/%Ln games</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Current position in %1 database: %L2/%Ln games</source>
            <comment>%1 is database name, %2 is number of games in filter, %Ln - in database</comment>
            <translation>
                <numerusform>Current position in %1 database: %L2/%Ln game</numerusform>
                <numerusform>Current position in %1 database: %L2/%Ln games</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message numerus="yes">
            <source>%Ln selected games</source>
            <translation>
                <numerusform>%Ln selected game</numerusform>
                <numerusform>%Ln selected games</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ManageDatabaseDialog</name>
        <message numerus="yes">
            <source>%Ln games marked for removal.</source>
            <translation>
                <numerusform>%Ln game marked for removal.</numerusform>
                <numerusform>%Ln games marked for removal.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%Ln games marked for removal will be restored first.</source>
            <translation>
                <numerusform>%Ln game marked for removal will be restored first.</numerusform>
                <numerusform>%Ln games marked for removal will be restored first.</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>MatchDialog</name>
        <message numerus="yes">
            <source>%1 (%Ln games)</source>
            <translation>
                <numerusform>%1 (%Ln game)</numerusform>
                <numerusform>%1 (%Ln games)</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>PlayerDialog</name>
        <message numerus="yes">
            <source>%n games</source>
            <translation>
                <numerusform>%n game</numerusform>
                <numerusform>%n games</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ProgressStatus</name>
        <message numerus="yes">
            <source> and %n other tasks in progress...</source>
            <translation>
                <numerusform> and %n other task in progress...</numerusform>
                <numerusform> and %n other tasks in progress...</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ResourceMonitor</name>
        <message numerus="yes">
            <source>%n engine thread running on %1 cores</source>
            <translation>
                <numerusform>%n engine thread running on %1 cores</numerusform>
                <numerusform>%n engine threads running on %1 cores</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ResourceString</name>
        <message numerus="yes">
            <source>%n threads</source>
            <translation>
                <numerusform>%n thread</numerusform>
                <numerusform>%n threads</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Tablebase</name>
        <message numerus="yes">
            <source>White wins in %n moves</source>
            <extracomment>%n is a number of moves</extracomment>
            <translation>
                <numerusform>White wins in %n move</numerusform>
                <numerusform>White wins in %n moves</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Black wins in %n moves</source>
            <extracomment>%n is a number of moves</extracomment>
            <translation>
                <numerusform>Black wins in %n move</numerusform>
                <numerusform>Black wins in %n moves</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>TimeControl</name>
        <message numerus="yes">
            <source>%n minutes per game</source>
            <translation>
                <numerusform>%n minute per game</numerusform>
                <numerusform>%n minutes per game</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minutes per game plus %1 seconds per move</source>
            <translation>
                <numerusform>%n minute per game plus %1 seconds per move</numerusform>
                <numerusform>%n minutes per game plus %1 seconds per move</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minutes for each %1 moves</source>
            <translation>
                <numerusform>%n minute for each %1 moves</numerusform>
                <numerusform>%n minutes for each %1 moves</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n seconds per move</source>
            <translation>
                <numerusform>%n second per move</numerusform>
                <numerusform>%n seconds per move</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Tournament</name>
        <message numerus="yes">
            <source>%n rounds</source>
            <translation>
                <numerusform>%n round</numerusform>
                <numerusform>%n rounds</numerusform>
            </translation>
        </message>
    </context>
<context>
    <name>DatabaseZerezTab</name>
    <message numerus="yes">
        <source>Importing %n databases to %1</source>
        <translation>
            <numerusform>Importing %n database to %1</numerusform>
            <numerusform>Importing %n databases to %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games pasted from &apos;%1&apos;</source>
        <translation>
            <numerusform>%Ln game pasted from &apos;%1&apos;</numerusform>
            <numerusform>%Ln games pasted from &apos;%1&apos;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games marked for copying</source>
        <translation>
            <numerusform>%Ln game marked for copying</numerusform>
            <numerusform>%Ln games marked for copying</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to print %n games?</source>
        <translation>
            <numerusform>Are you sure you want to print %n game?</numerusform>
            <numerusform>Are you sure you want to print %n games?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games imported to &apos;%1&apos;</source>
        <translation>
            <numerusform>%Ln game imported to &apos;%1&apos;</numerusform>
            <numerusform>%Ln games imported to &apos;%1&apos;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games copied to clipboard</source>
        <translation>
            <numerusform>%Ln game copied to clipboard</numerusform>
            <numerusform>%Ln games copied to clipboard</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games found</source>
        <translation>
            <numerusform>%Ln game found</numerusform>
            <numerusform>%Ln games found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games marked for deletion</source>
        <translation>
            <numerusform>%Ln game marked for deletion</numerusform>
            <numerusform>%Ln games marked for deletion</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Started analysis of %n games</source>
        <translation>
            <numerusform>Started analysis of %n game</numerusform>
            <numerusform>Started analysis of %n games</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln duplicate games found</source>
        <translation>
            <numerusform>%Ln duplicate game found</numerusform>
            <numerusform>%Ln duplicate games found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln games restored</source>
        <translation>
            <numerusform>%Ln game restored</numerusform>
            <numerusform>%Ln games restored</numerusform>
        </translation>
    </message>
</context>
</TS>
