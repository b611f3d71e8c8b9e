# bash completion for qel: subcommands, their options, files and folders.
_qel() {
    local cur prev words cword
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        cword=$COMP_CWORD
    }
    local commands="info export search verify new import put delete rekey index key"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local options
    case ${COMP_WORDS[1]} in
        info) options="--json" ;;
        export) options="--task --force --no-check --layout --format --encoding --jobs --quiet" ;;
        search) options="--regex --ignore-case --in --tasks-only --count --json --no-check --encoding --jobs --quiet" ;;
        verify) options="--json --jobs --quiet" ;;
        new) options="" ;;
        import) options="--replace --all-tables --schema --quiet" ;;
        put) options="--task --answer --task-of --field" ;;
        delete) options="--task --answer --with-answers" ;;
        rekey) options="--force --update-settings --jobs --quiet" ;;
        index) options="" ;;
        key) options="where forget export --stdout" ;;
    esac
    case $prev in
        --layout) COMPREPLY=($(compgen -W "viewer pages" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "moodle qti gift" -- "$cur")); return ;;
        --in) COMPREPLY=($(compgen -W "questions answers captions both all" -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _qel qel
